#!/usr/bin/env bash
# The setup code's QR symbol: a 2000-character code encoded and drawn in the
# page's 232 square at scale 1 and 2, against libqrencode encoding the same
# text plus a plain QImage fill of its modules. WENDLEMARK_BENCH_REPEATS sets
# how many runs each figure is the best of.
set -euo pipefail
BUILD=${1:?usage: run-setup_code.sh <build folder>}
cmake --build "$BUILD" --target bench_setup_code -j "${JOBS:-4}" >/dev/null
QT_QPA_PLATFORM=offscreen exec "$BUILD/bench/bench_setup_code"
