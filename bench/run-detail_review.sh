#!/usr/bin/env bash
# The detail page's review mode over 1,000 conflicts whose files are on
# disk: its first frame and a scripted scroll, each beside a plain ListView
# of the same rows and texts. WENDLEMARK_BENCH_REPEATS sets how many passes
# each figure is the best of.
set -euo pipefail
BUILD=${1:?usage: run-detail_review.sh <build folder>}
QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software exec "$BUILD/bench/bench_detail_review"
