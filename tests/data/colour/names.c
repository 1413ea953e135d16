/* Colouring input mixing macros, conditionals and includes, spaced, unspaced and with embedded
   comments. */
#define uint unsigned int
#ifndef MY_HEADER_H
#define MAX(a, b) ((a) > (b) ? (a) : (b))
# if Y < 2 && Z > 1
#include<stdio.h>
#include"local.h"
#include /* the system one */ <limits.h>
#if/* no blank */X
#define VERY_LONG_MACRO_NAME_THAT_RUNS_PAST_THE_WORD_LIMIT_int 1
uint x = MAX(1, 2) < 3;
