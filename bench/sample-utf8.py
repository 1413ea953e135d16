#!/usr/bin/env python3
"""Writes a deterministic C-like UTF-8 file with many characters beyond ASCII for benchmarks.

    sample-utf8.py OUT            # about 100 MB
    sample-utf8.py OUT --lines N  # the first N lines of the same text

The lines are those of sample-c.py with their comments and strings written in other scripts
(accented Latin, Greek, Cyrillic, CJK, emoji, combining marks): about a third of the characters
take two to four bytes and a sixth are double-width, so that the view's character layout has
real work on every row.
"""
import random
import sys

WORDS = ['Grüße', 'café', 'naïve', 'Ελληνικά', 'Привет', 'мир', '日本語', '漢字', 'テキスト',
         '한국어', 'ÆØÅ', 'e\u0301tude', '€100', '🙂', '🚀', 'ständig', 'ĳzer', 'Ωmega', '中文字符', '→']


def phrase(rng, count):
    return ' '.join(rng.choice(WORDS) for _ in range(count))


def lines():
    rng = random.Random(1)
    kw = ['int', 'char', 'return', 'if', 'else', 'while', 'for', 'static', 'const', 'struct', 'void',
          'double']
    n = 0
    while True:
        r = rng.random()
        if r < 0.15:
            s = '/* %s %d */' % (phrase(rng, 5), n)
        elif r < 0.3:
            s = '    // %s %d' % (phrase(rng, 4), n)
        elif r < 0.4:
            s = '#define MACRO_%d (%d * 2)' % (n, n)
        elif r < 0.55:
            s = '    %s x%d = %d + y%d; /* %s */' % (rng.choice(kw), n, n, n, phrase(rng, 2))
        elif r < 0.75:
            s = '    printf("%s %%d\\n", some_function_%d(a, b, 0x%x));' % (phrase(rng, 3), n, n)
        elif r < 0.82:
            s = '}'
        elif r < 0.92:
            s = 'static int func_%d(int a, const char *b) {' % n
        else:
            s = ''
        yield s
        n += 1


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    limit = None
    if len(sys.argv) >= 4 and sys.argv[2] == '--lines':
        limit = int(sys.argv[3])
    target = 100 * 1024 * 1024
    written = 0
    with open(out, 'wb') as f:
        for count, line in enumerate(lines()):
            if limit is not None and count >= limit:
                break
            data = (line + '\n').encode('utf-8')
            if limit is None and written + len(data) > target:
                break
            f.write(data)
            written += len(data)


main()
