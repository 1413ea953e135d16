#!/usr/bin/env python3
"""Start-up to the first painted frame: the editor opening a small file on an X server.

    first_paint.py [--korvanel PROGRAM] [--runs N] [--display :N]

Starts `PROGRAM -NoSplash FILE` (default build-rel/korvanel) N times (default 10, after one
warm-up) with KORVANEL_FIRST_PAINT=1, which makes the editor print "first paint: N ms" (the time
since its main began) once its text view has painted the first frame, and quit. Each run gets
fresh settings (XDG folders in a temporary folder), so no earlier session or running editor
takes part. The figure is the wall time from starting the process to that line, which includes
loading the program and its libraries; the editor's own figure is printed beside it. Without
--display (and without DISPLAY) an Xvfb server is started for the run and stopped after it.
Target: under 150 ms.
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


def start_xvfb():
    """An Xvfb on the first free display number from 90; answers (process, display)."""
    for number in range(90, 110):
        if os.path.exists('/tmp/.X%d-lock' % number):
            continue
        server = subprocess.Popen(['Xvfb', ':%d' % number, '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(100):
            if os.path.exists('/tmp/.X11-unix/X%d' % number):
                return server, ':%d' % number
            if server.poll() is not None:
                break
            time.sleep(0.05)
        server.kill()
        server.wait()
    sys.exit('could not start Xvfb (apt-get install xvfb)')


def one_run(program, source, display, work):
    settings = tempfile.mkdtemp(prefix='run-', dir=work)
    env = dict(os.environ, DISPLAY=display, KORVANEL_FIRST_PAINT='1', XDG_CONFIG_HOME=settings + '/config',
               XDG_DATA_HOME=settings + '/data', XDG_RUNTIME_DIR=settings + '/runtime',
               XDG_CACHE_HOME=settings + '/cache')
    env.pop('QT_QPA_PLATFORM', None)
    os.makedirs(env['XDG_RUNTIME_DIR'], mode=0o700)
    start = time.perf_counter()
    child = subprocess.Popen([program, '-NoSplash', source], env=env, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL)
    line = child.stdout.readline().decode(errors='replace')
    elapsed = time.perf_counter() - start
    _, status, usage = os.wait4(child.pid, 0)
    child.returncode = os.waitstatus_to_exitcode(status)
    if not line.startswith('first paint:'):
        sys.exit('%s printed no first paint (exit %s)' % (program, child.returncode))
    return elapsed * 1e3, float(line.split()[2]), (usage.ru_utime + usage.ru_stime) * 1e3


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--korvanel', default=os.path.join(HERE, '..', 'build-rel', 'korvanel'))
    parser.add_argument('--runs', type=int, default=10)
    parser.add_argument('--display', default=os.environ.get('DISPLAY'))
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix='korv-first-paint-')
    server = None
    try:
        display = args.display
        if not display:
            server, display = start_xvfb()
        source = os.path.join(work, 'small.c')
        with open(source, 'w') as f:
            for i in range(40):
                f.write('int function_%d(int x) { return x * %d; } /* line %d */\n' % (i, i, i))
        one_run(args.korvanel, source, display, work)  # warm the page cache
        walls, own, cpus = [], [], []
        for _ in range(args.runs):
            wall, editor, cpu = one_run(args.korvanel, source, display, work)
            walls.append(wall)
            own.append(editor)
            cpus.append(cpu)
        print('Start-up to the first painted frame, %s, display %s, %d runs:' % (args.korvanel, display, args.runs))
        print('  from starting the process: best %6.1f ms  median %6.1f ms   target: under 150 ms' %
              (min(walls), statistics.median(walls)))
        print('  from the editor\'s main:    best %6.1f ms  median %6.1f ms' % (min(own), statistics.median(own)))
        print('  processor time of the whole run (to its exit): best %6.1f ms  median %6.1f ms' %
              (min(cpus), statistics.median(cpus)))
    finally:
        if server:
            server.terminate()
            server.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    main()
