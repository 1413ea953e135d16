#!/usr/bin/env bash
# Find and replace against sed and vim on the 100 MB sample (and the 50,000-line one):
#   bench/find_replace.sh [BUILD_DIR] [REPETITIONS]
# Makes the sample files when missing, installs vim when missing, builds the benchmark in a
# release tree and runs it.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build-rel}"
repetitions="${2:-3}"
samples="${KORV_SAMPLES:-${TMPDIR:-/tmp}}"
generator="$here/bench/sample-c.py"

if ! command -v vim >/dev/null; then
    apt-get install -y vim-nox >/dev/null || apt-get install -y vim >/dev/null
fi
[ -f "$samples/sample-100mb.c" ] || python3 "$generator" "$samples/sample-100mb.c"
[ -f "$samples/sample-50k.c" ] || python3 "$generator" "$samples/sample-50k.c" --lines 50000

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORV_BENCH=ON -DKORV_TESTS=OFF \
    -DKORV_WITH_QT=OFF >/dev/null
cmake --build "$build" --target bench_find_replace >/dev/null

"$build/bench_find_replace" "$samples/sample-100mb.c" "$repetitions"
echo
"$build/bench_find_replace" "$samples/sample-50k.c" "$repetitions"
