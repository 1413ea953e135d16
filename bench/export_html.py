#!/usr/bin/env python3
"""HTML export of a C file as whole processes: Korvanel against source-highlight and highlight.

    export_html.py [--build DIR] [--korvanel PROGRAM] [--before PROGRAM] [--file FILE] [--runs N]

Runs each program N times (default 7) on the same file in the same run, each writing its own
HTML page, and prints the best and median wall times and the ratios. Korvanel is
`PROGRAM --export-html OUT IN` when --korvanel names the editor program (or KORVANEL is set in
the environment); otherwise DIR/bench_export_html_command OUT IN, which runs the same one-shot
export without the editor program around it. Without --file the 50,000-line sample is written
with bench/sample-c.py into a temporary folder. The peers are the Debian packages
source-highlight and highlight (apt-get install source-highlight highlight); a missing one is
reported and left out. --before names an older build's program, timed alike in the same run.

First, the whole process on a file of one line (`PROGRAM --export-html` when given): best and
median wall time of 30 runs and the best processor time; target under 10 ms.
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
SAMPLE = os.path.join(HERE, 'sample-c.py')


def timed(argv, repeats):
    """Best and median wall time, and best processor time (user + system, from wait4)."""
    walls, cpus = [], []
    for _ in range(repeats):
        start = time.perf_counter()
        child = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        _, status, usage = os.wait4(child.pid, 0)
        elapsed = time.perf_counter() - start
        errors = child.stderr.read()
        child.stderr.close()
        child.returncode = os.waitstatus_to_exitcode(status)
        if child.returncode != 0:
            sys.exit('%s failed (%d): %s' % (argv[0], child.returncode, errors.decode(errors='replace')))
        walls.append(elapsed)
        cpus.append(usage.ru_utime + usage.ru_stime)
    return min(walls), statistics.median(walls), min(cpus)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--build', default=os.path.join(HERE, '..', 'build-rel'))
    parser.add_argument('--korvanel', default=os.environ.get('KORVANEL'))
    parser.add_argument('--before', help='an older korvanel program (or bench_export_html_command), timed alike')
    parser.add_argument('--file')
    parser.add_argument('--runs', type=int, default=7)
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix='korv-export-bench-')
    try:
        source = args.file
        if not source:
            source = os.path.join(work, 'sample-50k.c')
            subprocess.run([sys.executable, SAMPLE, source, '--lines', '50000'], check=True)
        if args.korvanel:
            one = os.path.join(work, 'one-line.c')
            with open(one, 'w') as f:
                f.write('int main(void) { return 0; }\n')
            print('A file of one line, whole process, 30 runs:')
            for label, program in (('korvanel', args.korvanel), ('korvanel (before)', args.before)):
                if not program:
                    continue
                argv = [program, '--export-html', os.path.join(work, 'one-line.html'), one]
                timed(argv, 3)
                best, median, cpu = timed(argv, 30)
                print('  %-26s best %7.1f ms  median %7.1f ms  processor time best %6.1f ms   target: under 10 ms' %
                      (label, best * 1e3, median * 1e3, cpu * 1e3))

        size = os.path.getsize(source)
        with open(source, 'rb') as f:
            lines = f.read().count(b'\n')
        print('File: %s, %d lines, %.2f MB' % (source, lines, size / 1e6))

        if args.korvanel:
            korvanel = [args.korvanel, '--export-html', os.path.join(work, 'korvanel.html'), source]
            name = 'korvanel --export-html'
        else:
            program = os.path.join(args.build, 'bench_export_html_command')
            if not os.access(program, os.X_OK):
                sys.exit('no %s: build with -DKORV_BENCH=ON, or give --korvanel' % program)
            korvanel = [program, os.path.join(work, 'korvanel.html'), source]
            name = 'bench_export_html_command'
        programs = [(name, korvanel)]
        if args.before:
            before_out = os.path.join(work, 'before.html')
            # An older build's bench_export_html_command (copied beside the new one, for builds
            # without Qt) takes the same arguments as this one; the editor takes --export-html.
            if 'bench_export_html_command' in os.path.basename(args.before):
                before = [args.before, before_out, source]
            else:
                before = [args.before, '--export-html', before_out, source]
            programs.append(('korvanel (before)', before))
        for peer, argv in (
                ('source-highlight', ['source-highlight', '-s', 'c', '-f', 'html', '-i', source, '-o',
                                      os.path.join(work, 'source-highlight.html')]),
                ('highlight', ['highlight', '-S', 'c', '-O', 'html', '-i', source, '-o',
                               os.path.join(work, 'highlight.html')])):
            if shutil.which(argv[0]):
                programs.append((peer, argv))
            else:
                print('%s is not installed (apt-get install %s): left out' % (peer, peer))

        results = {}
        for label, argv in programs:
            timed(argv, 1)  # warm the page cache and the program's own files
            results[label] = timed(argv, args.runs)
            best, median, cpu = results[label]
            print('  %-26s best %7.3f s   median %7.3f s   processor time best %7.3f s' %
                  (label, best, median, cpu))

        ours_best, ours_median, ours_cpu = results[name]
        peers = [label for label in results if label != name and label != 'korvanel (before)']
        for label in peers:
            best, median, cpu = results[label]
            print('  %s takes %.1fx as long as Korvanel (best), %.1fx (median), %.1fx (processor time)' %
                  (label, best / ours_best, median / ours_median, cpu / ours_cpu))
        if peers:
            fastest = min(peers, key=lambda label: results[label][0])
            ratio = results[fastest][0] / ours_best
            print('Korvanel is %.1fx faster than the faster peer (%s); target: at least 50x -> %s' %
                  (ratio, fastest, 'met' if ratio >= 50 else 'NOT met'))
            if 'korvanel (before)' in results:
                print('  (before: %.1fx)' % (results[fastest][0] / results['korvanel (before)'][0]))
        size_out = os.path.getsize(os.path.join(work, 'korvanel.html'))
        print('Korvanel page: %.2f MB' % (size_out / 1e6))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    main()
