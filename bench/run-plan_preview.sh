#!/usr/bin/env bash
# The preview sheet's first frame for 100,000 operations beside 200.
# WENDLEMARK_BENCH_REPEATS sets how many openings each figure is the best of.
set -euo pipefail
BUILD=${1:?usage: run-plan_preview.sh <build folder>}
QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software QT_QUICK_CONTROLS_STYLE=Basic \
  exec "$BUILD/bench/bench_plan_preview"
