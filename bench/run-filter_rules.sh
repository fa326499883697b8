#!/usr/bin/env bash
# The filter manager over 1,000 rules: the first frame against a plain
# ListView of the same rows, and a switched rule (the whole list replaced in
# one transaction, re-read, redrawn) against the sqlite3 CLI running the
# same delete and 1,000 inserts in one transaction. WENDLEMARK_BENCH_REPEATS
# sets how many runs each figure is the best of.
set -euo pipefail
BUILD=${1:?usage: run-filter_rules.sh <build folder>}
QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software \
  exec "$BUILD/bench/bench_filter_rules" "$(command -v sqlite3)"
