#!/usr/bin/env bash
# A setup of 500 pairings with 5,000 filter rules applied onto a device whose
# sync index holds 1,000,000 rows of 500 other pairings, through the whole
# apply of the setup service (gate, waits, index clean-up on a worker, the
# replace in one transaction, the reloads), against the sqlite3 CLI running
# the same index deletes in one transaction and the same replace in another.
# WENDLEMARK_BENCH_SETUP_ROWS=100000 shrinks the index for a quick check.
set -euo pipefail
BUILD=${1:?usage: run-setup_apply.sh <build folder>}
exec "$BUILD/bench/bench_setup_apply" "$(command -v sqlite3)"
