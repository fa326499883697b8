#!/usr/bin/env bash
# A child process creates 100,000 files in a folder the coordinator watches:
# exactly one request must follow, and the main thread's CPU time for the
# events is set beside the child's CPU time for creating the files (goal: at
# most 0.25 times). The run waits out the 5-second debounce.
# WENDLEMARK_BENCH_WATCH_FILES=10000 shrinks it for a quick check.
set -euo pipefail
BUILD=${1:?usage: run-folder_watch.sh <build folder>}
if [ -z "${WENDLEMARK_BENCH_DIR:-}" ]; then
  WENDLEMARK_BENCH_DIR=$(mktemp -d); export WENDLEMARK_BENCH_DIR
  trap 'rm -rf "$WENDLEMARK_BENCH_DIR"' EXIT
fi
exec "$BUILD/bench/bench_folder_watch"
