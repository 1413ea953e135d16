char *s = "abc\
def";
char *t = "unterminated
int u = 2;
char c = '\'';
char *e = "tab	here \"quoted\" // not a comment";
