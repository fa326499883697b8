#!/usr/bin/env bash
# The pairings table of the home screen over 500 pairings (first frame, and
# a scripted scroll to the end) beside a plain ListView of the same rows and
# texts, under Xvfb at 1080 x 700. WENDLEMARK_BENCH_REPEATS sets how many
# runs each figure is the best of.
set -euo pipefail
BUILD=${1:?usage: run-pairings_view.sh <build folder>}
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
chmod 700 "$runtime"
XDG_RUNTIME_DIR="$runtime" QT_QUICK_CONTROLS_STYLE=Basic \
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$BUILD/bench/bench_pairings_view"
