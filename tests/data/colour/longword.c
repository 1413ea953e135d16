/* Colouring input where a very long word is a call, a declared name and then opens a comment. */
abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrs(1);
short_name(1);
int abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrs = 1; /* open
*/ int after;
