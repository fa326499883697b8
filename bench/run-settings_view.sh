#!/usr/bin/env bash
# 100 switch toggles through the settings view (each saved and shown again),
# beside 100 direct saves of the same change.
# WENDLEMARK_BENCH_REPEATS sets how many rounds each figure is the best of.
set -euo pipefail
BUILD=${1:?usage: run-settings_view.sh <build folder>}
QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software exec "$BUILD/bench/bench_settings_view"
