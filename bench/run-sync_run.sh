#!/usr/bin/env bash
# Whole sync runs against the fake remote side without latency: a no-op run
# over 100k unchanged files beside two find walks and the index SELECT, its
# peak memory, and a first push of 10k small files beside cp -r plus the same
# number of index commits; then the no-op run over 1M files, its time beside
# the 100k run's and its peak memory per file.
# WENDLEMARK_BENCH_RUN_FILES=10000 WENDLEMARK_BENCH_RUN_LARGE_FILES=100000
# WENDLEMARK_BENCH_PUSH_FILES=1000 shrink it for a quick check.
set -euo pipefail
BUILD=${1:?build folder}
if [ -z "${WENDLEMARK_BENCH_DIR:-}" ]; then
  WENDLEMARK_BENCH_DIR=$(mktemp -d); export WENDLEMARK_BENCH_DIR
  trap 'rm -rf "$WENDLEMARK_BENCH_DIR"' EXIT
fi
"$BUILD/bench/bench_sync_run"
