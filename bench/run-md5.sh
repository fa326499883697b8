#!/usr/bin/env bash
# md5OfFile of a generated 256 MiB file, and of 2,000 files of 16 KiB one after
# another, beside md5sum of the same files.
# WENDLEMARK_BENCH_MD5_MIB=32 and WENDLEMARK_BENCH_MD5_FILES=200 shrink them for a
# quick check.
set -euo pipefail
BUILD=${1:?build folder}
if [ -z "${WENDLEMARK_BENCH_DIR:-}" ]; then
  WENDLEMARK_BENCH_DIR=$(mktemp -d); export WENDLEMARK_BENCH_DIR
  trap 'rm -rf "$WENDLEMARK_BENCH_DIR"' EXIT
fi
"$BUILD/bench/bench_md5"
