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

from sample_text import c_like_lines, write_sample

WORDS = ['Grüße', 'café', 'naïve', 'Ελληνικά', 'Привет', 'мир', '日本語', '漢字', 'テキスト',
         '한국어', 'ÆØÅ', 'e\u0301tude', '€100', '🙂', '🚀', 'ständig', 'ĳzer', 'Ωmega', '中文字符', '→']


def phrase(rng, count):
    return ' '.join(rng.choice(WORDS) for _ in range(count))


class ScriptWords:
    """Phrases of WORDS, drawn from the random sequence."""

    def block_comment(self, rng, n):
        return '%s %d' % (phrase(rng, 5), n)

    def line_comment(self, rng, n):
        return '%s %d' % (phrase(rng, 4), n)

    def trailing(self, rng):
        return phrase(rng, 2)

    def value(self, rng):
        return phrase(rng, 3)


def main():
    lines = c_like_lines(random.Random(1), (0.15, 0.3, 0.4, 0.55, 0.75, 0.82, 0.92), ScriptWords())
    write_sample(__doc__, lines, last_line_may_cross=False)


if __name__ == '__main__':
    main()
