#!/usr/bin/env bash
# The frame after a light-to-dark flip on 500 rows that read the palette,
# beside the frame after one colour changes on 500 rows bound to it.
# WENDLEMARK_BENCH_REPEATS sets how many flips each figure is the best of.
set -euo pipefail
BUILD=${1:?usage: run-theme_flip.sh <build folder>}
QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software exec "$BUILD/bench/bench_theme_flip"
