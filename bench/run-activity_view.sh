#!/usr/bin/env bash
# The activity section over 10,000 reports of 100 pairings, under Xvfb (as a
# user's window draws): first frame and scripted scroll beside a plain
# ListView of the same 60 rows and bands; the recompute after a new report
# beside listRecentReports alone. WENDLEMARK_BENCH_REPEATS sets how many
# runs each figure is the best of; WENDLEMARK_BENCH_ACTIVITY_REPORTS the
# number of reports.
set -euo pipefail
BUILD=${1:?usage: run-activity_view.sh <build folder>}
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
chmod 700 "$runtime"
XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=xcb QT_QUICK_CONTROLS_STYLE=Basic \
  xvfb-run -a -s "-screen 0 1920x1080x24" "$BUILD/bench/bench_activity_view"
