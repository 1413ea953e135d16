/*
 * Colouring input with plain include, define and conditional directives, one spaced after the
 * hash.
 */
#include <stdio.h>
#include "local.h"
#define MAX 10
# if defined(X) && Y < 2
