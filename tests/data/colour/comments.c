int a; /**/ int b;
x = 1; /*/ still open
still in the comment */ y = 2;
/* /* comments do not nest */ z */
/* never closed
int c;
