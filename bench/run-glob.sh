#!/usr/bin/env bash
# Runs the glob benchmark from the given build folder. Its BENCH lines compare
# time per path (filter decision) and per match against fnmatch.
# WENDLEMARK_BENCH_GLOB_PATHS shrinks the 100k generated paths for a quick check.
set -euo pipefail
BUILD=${1:?usage: run-glob.sh BUILD_DIR}
cmake --build "$BUILD" --target bench_glob -j "${JOBS:-4}" >/dev/null
"$BUILD/bench/bench_glob" --benchmark_min_time="${BENCH_MIN_TIME:-0.2}" \
  --benchmark_repetitions="${BENCH_REPETITIONS:-3}"
