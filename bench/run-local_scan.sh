#!/usr/bin/env bash
# Local scan of a generated 100k-file tree beside find -printf on the same tree.
# WENDLEMARK_BENCH_SCAN_FILES=10000 shrinks it for a quick check.
set -euo pipefail
BUILD=${1:?build folder}
if [ -z "${WENDLEMARK_BENCH_DIR:-}" ]; then
  WENDLEMARK_BENCH_DIR=$(mktemp -d); export WENDLEMARK_BENCH_DIR
  trap 'rm -rf "$WENDLEMARK_BENCH_DIR"' EXIT
fi
"$BUILD/bench/bench_local_scan"
