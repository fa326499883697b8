#!/usr/bin/env bash
# 100 opens and closes of a desktop sheet (SheetScaffold, 40 rows) through
# Sheets.open, beside a plain modal Popup with the same rows.
# WENDLEMARK_BENCH_REPEATS sets how many passes each figure is the best of.
set -euo pipefail
BUILD=${1:?usage: run-sheet_open.sh <build folder>}
QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software QT_QUICK_CONTROLS_STYLE=Basic \
  exec "$BUILD/bench/bench_sheet_open"
