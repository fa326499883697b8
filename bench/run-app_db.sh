#!/usr/bin/env bash
# Activity log of the application database: 10,000 reports inserted one by one
# (each its own commit, as runs store them), then the newest 60 of all pairings
# and one pairing's newest 50, against the same statements in the sqlite3 CLI.
# WENDLEMARK_BENCH_APP_DB_REPORTS shrinks the fixture for a quick check.
set -euo pipefail
BUILD=${1:?usage: run-app_db.sh <build folder>}
exec "$BUILD/bench/bench_app_db" "$(command -v sqlite3)"
