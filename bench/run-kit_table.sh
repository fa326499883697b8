#!/usr/bin/env bash
# Scrolling a ListView of 10,000 six-column TableLines, beside a ListView of
# the same texts at fixed x. WENDLEMARK_BENCH_REPEATS sets how many scroll
# passes each figure is the best of.
set -euo pipefail
BUILD=${1:?usage: run-kit_table.sh <build folder>}
QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software exec "$BUILD/bench/bench_kit_table"
