#!/usr/bin/env python3
"""A whole editor process opening a large file and running a macro, against vim.

    macro_batch.py [--korvanel PROGRAM] [--sample FILE] [--runs N]

Runs `PROGRAM -NoSplash -Batch -macro quit.pmac FILE` (default build-rel-qt/korvanel; quit.pmac
only calls AppExit) and `vim -u NONE -i NONE -n -es -c 'q!' FILE` in turn, N times each (default
5, after one warm-up of each), on the 100 MB sample (written by sample-c.py into the temporary
folder when --sample is not given). Each editor run gets fresh settings (XDG folders in a
temporary folder) and an instance of its own. Prints the best and median elapsed and processor
times of both, their ratios, and both peak memories (the children's maximum resident sets).
Target: the whole editor process opens the file faster than vim.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def measure(command, env):
    """Runs the command; answers (elapsed s, processor s, peak KiB)."""
    start = time.perf_counter()
    child = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE)
    _, status, usage = os.wait4(child.pid, 0)
    elapsed = time.perf_counter() - start
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        sys.exit('%s exited %d: %s' % (command[0], code, child.stderr.read().decode(errors='replace')))
    child.stderr.close()
    return elapsed, usage.ru_utime + usage.ru_stime, usage.ru_maxrss


def korvanel_env(work):
    settings = tempfile.mkdtemp(prefix='run-', dir=work)
    env = dict(os.environ, QT_QPA_PLATFORM='offscreen', KORVANEL_KEYS='ctrl',
               XDG_CONFIG_HOME=settings + '/config', XDG_DATA_HOME=settings + '/data',
               XDG_RUNTIME_DIR=settings + '/runtime', XDG_CACHE_HOME=settings + '/cache')
    os.makedirs(env['XDG_RUNTIME_DIR'], mode=0o700)
    return env


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--korvanel', default=os.path.join(HERE, '..', 'build-rel-qt', 'korvanel'))
    parser.add_argument('--sample')
    parser.add_argument('--runs', type=int, default=5)
    args = parser.parse_args()
    if not shutil.which('vim'):
        sys.exit('vim is needed (apt-get install vim)')

    work = tempfile.mkdtemp(prefix='korv-macro-batch-')
    try:
        sample = args.sample
        if not sample:
            sample = os.path.join(tempfile.gettempdir(), 'sample-100mb.c')
            if not os.path.exists(sample):
                subprocess.run([sys.executable, os.path.join(HERE, 'sample-c.py'), sample], check=True)
        macro = os.path.join(work, 'quit.pmac')
        with open(macro, 'w') as f:
            f.write('macro Quit()\n{\n    AppExit();\n}\n')
        editor = [args.korvanel, '-NoSplash', '-Batch', '-macro', macro, sample]
        vim = ['vim', '-u', 'NONE', '-i', 'NONE', '-n', '-es', '-c', 'q!', sample]
        measure(editor, korvanel_env(work))  # warm the page cache and the libraries
        measure(vim, os.environ)
        ours, theirs = [], []
        for _ in range(args.runs):
            ours.append(measure(editor, korvanel_env(work)))
            theirs.append(measure(vim, os.environ))

        def show(name, runs):
            walls = [r[0] for r in runs]
            cpus = [r[1] for r in runs]
            peak = max(r[2] for r in runs) / 1024.0
            print('  %-9s elapsed best %6.3f s  median %6.3f s   processor best %6.3f s  median %6.3f s   '
                  'peak memory %6.1f MiB' % (name, min(walls), statistics.median(walls), min(cpus),
                                             statistics.median(cpus), peak))
            return min(walls), min(cpus), peak

        size = os.path.getsize(sample)
        print('Opening %s (%d bytes) as a whole process, %d runs each:' % (sample, size, args.runs))
        wall_k, cpu_k, peak_k = show('korvanel', ours)
        wall_v, cpu_v, peak_v = show('vim', theirs)
        print('  ratio korvanel / vim: elapsed %.2f  processor %.2f  peak memory %.2f   target: under 1'
              % (wall_k / wall_v, cpu_k / cpu_v, peak_k / peak_v))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    main()
