#!/usr/bin/env bash
# Typing 200 characters into the account form's SFTP host field, beside a
# plain sheet of the same fields. WENDLEMARK_BENCH_REPEATS sets how many
# passes each figure is the best of.
set -euo pipefail
BUILD=${1:?usage: run-account_form.sh <build folder>}
QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software QT_QUICK_CONTROLS_STYLE=Basic \
  exec "$BUILD/bench/bench_account_form"
