#!/usr/bin/env bash
# The sync runner's message path: a scripted 100,000-operation run through a
# real worker thread, handled by the sync controller, beside the same run
# handed to an empty receiver (main-thread CPU time); and no statement on the
# application database between PlanReady and CycleCompleted.
# WENDLEMARK_BENCH_RUNNER_OPS=10000 shrinks it for a quick check.
set -euo pipefail
BUILD=${1:?usage: run-sync_runner.sh <build folder>}
if [ -z "${WENDLEMARK_BENCH_DIR:-}" ]; then
  WENDLEMARK_BENCH_DIR=$(mktemp -d); export WENDLEMARK_BENCH_DIR
  trap 'rm -rf "$WENDLEMARK_BENCH_DIR"' EXIT
fi
exec "$BUILD/bench/bench_sync_runner"
