#!/usr/bin/env bash
# The sync index: loadAll of 100k rows beside the sqlite3 CLI's SELECT, and
# 100k per-row commits beside one transaction.
# WENDLEMARK_BENCH_INDEX_ROWS=10000 shrinks it for a quick check.
set -euo pipefail
BUILD=${1:?build folder}
if [ -z "${WENDLEMARK_BENCH_DIR:-}" ]; then
  WENDLEMARK_BENCH_DIR=$(mktemp -d); export WENDLEMARK_BENCH_DIR
  trap 'rm -rf "$WENDLEMARK_BENCH_DIR"' EXIT
fi
"$BUILD/bench/bench_index_store"
