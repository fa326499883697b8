#!/usr/bin/env bash
# The program's first frames (launch screen; application root over 200
# pairings and 10,000 activity rows) beside a bare Qt Quick window program.
# WENDLEMARK_BENCH_REPEATS sets how many runs each figure is the best of.
set -euo pipefail
BUILD=${1:?usage: run-first_frame.sh <build folder>}
exec "$BUILD/bench/bench_first_frame"
