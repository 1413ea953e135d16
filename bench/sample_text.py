"""What the sample writers share: the C-like line shapes and the writing of a sample file.

sample-c.py and sample-utf8.py differ only in the words they put in comments and strings, in how
often each shape comes, and in whether the last line may cross the 100 MB mark.
"""
import sys

KEYWORDS = ['int', 'char', 'return', 'if', 'else', 'while', 'for', 'static', 'const', 'struct', 'void',
            'double']

TARGET_BYTES = 100 * 1024 * 1024


def c_like_lines(rng, cuts, words):
    """Endless deterministic C-like lines. `cuts` are the upper bounds of the shares of the first
    seven shapes (block comment, line comment, #define, declaration, printf, '}', function head;
    the rest are blank lines); `words` gives the text of comments and strings, drawing on `rng`."""
    n = 0
    while True:
        r = rng.random()
        if r < cuts[0]:
            s = '/* %s */' % words.block_comment(rng, n)
        elif r < cuts[1]:
            s = '    // %s' % words.line_comment(rng, n)
        elif r < cuts[2]:
            s = '#define MACRO_%d (%d * 2)' % (n, n)
        elif r < cuts[3]:
            keyword = rng.choice(KEYWORDS)
            s = '    %s x%d = %d + y%d; /* %s */' % (keyword, n, n, n, words.trailing(rng))
        elif r < cuts[4]:
            s = '    printf("%s %%d\\n", some_function_%d(a, b, 0x%x));' % (words.value(rng), n, n)
        elif r < cuts[5]:
            s = '}'
        elif r < cuts[6]:
            s = 'static int func_%d(int a, const char *b) {' % n
        else:
            s = ''
        yield s
        n += 1


def write_sample(usage, lines, last_line_may_cross):
    """The writers' command line, `OUT [--lines N]`: the first N lines, or as many as make about
    100 MB (the line that reaches the mark included when `last_line_may_cross`, else only lines
    that fit under it), written as UTF-8 with "\\n" line ends."""
    args = sys.argv[1:]
    if len(args) not in (1, 3) or (len(args) == 3 and args[1] != '--lines'):
        sys.exit(usage)
    limit = int(args[2]) if len(args) == 3 else None
    written = 0
    with open(args[0], 'wb') as f:
        for count, line in enumerate(lines):
            if limit is not None and count >= limit:
                break
            data = (line + '\n').encode('utf-8')
            if limit is None:
                if written >= TARGET_BYTES:
                    break
                if not last_line_may_cross and written + len(data) > TARGET_BYTES:
                    break
            f.write(data)
            written += len(data)
