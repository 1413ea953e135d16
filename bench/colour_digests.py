#!/usr/bin/env python3
"""Compares two builds' colouring on samples of every language the repository's own files give.

    colour_digests.py OLD/bench_colouring NEW/bench_colouring [--size BYTES]

For each file extension below, the repository's tracked files of that extension are joined and
repeated to about --size bytes (3 MB by default), and both programs colour the sample
(`bench_colouring FILE 1 whole`): the digest of every line's colour runs must be the same.
Each program reads the syntax definitions beside it. Exits 1 when any digest differs.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
GROUPS = {'c': ['c'], 'cpp': ['cpp'], 'h': ['h'], 'py': ['py'], 'md': ['md'], 'xml': ['xml', 'svg'],
          'sh': ['sh'], 'pl': ['pl'], 'lua': ['lua'], 'html': ['html'], 'cs': ['cs'], 'pmac': ['pmac'],
          'reg': ['reg'], 'desktop': ['desktop']}


def digest(program, path):
    out = subprocess.run([program, path, '1', 'whole'], capture_output=True, text=True).stdout
    language = re.search(r'language (.*)', out)
    found = re.search(r'digest ([0-9a-f]+)', out)
    return (language.group(1) if language else '?'), (found.group(1) if found else None)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('old')
    parser.add_argument('new')
    parser.add_argument('--size', type=int, default=3_000_000)
    args = parser.parse_args()
    files = subprocess.run(['git', 'ls-files'], cwd=ROOT, capture_output=True, text=True,
                           check=True).stdout.split()
    differ = 0
    with tempfile.TemporaryDirectory(prefix='korv-digests-') as work:
        for name, extensions in GROUPS.items():
            data = b''.join(open(os.path.join(ROOT, f), 'rb').read() for f in files
                            if f.rsplit('.', 1)[-1] in extensions)
            if not data:
                continue
            sample = os.path.join(work, 'sample.' + name)
            with open(sample, 'wb') as f:
                f.write(data * max(1, args.size // len(data)))
            language, old = digest(args.old, sample)
            _, new = digest(args.new, sample)
            same = old is not None and old == new
            differ += not same
            print('%-8s %-16s %s %s %s' % (name, language, old, new, 'same' if same else 'DIFFERENT'))
    sys.exit(1 if differ else 0)


if __name__ == '__main__':
    main()
