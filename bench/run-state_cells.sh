#!/usr/bin/env bash
# The derived cells under a scripted 100,000-operation run through a real
# worker thread and the application state's coordinator and controller:
# main-thread CPU time with the pairing-detail and recent-activity cells
# attached beside the same run without them, and the number of statements
# they send per run, the same for 1,000 operations as for 100,000.
# WENDLEMARK_BENCH_STATE_OPS=10000 shrinks it for a quick check.
set -euo pipefail
BUILD=${1:?usage: run-state_cells.sh <build folder>}
if [ -z "${WENDLEMARK_BENCH_DIR:-}" ]; then
  WENDLEMARK_BENCH_DIR=$(mktemp -d); export WENDLEMARK_BENCH_DIR
  trap 'rm -rf "$WENDLEMARK_BENCH_DIR"' EXIT
fi
exec "$BUILD/bench/bench_state_cells"
