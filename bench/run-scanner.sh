#!/usr/bin/env bash
# The setup-code scanner reading one 1280 x 720 grey frame with a setup code
# of 1,986 characters: decodeImage against zxing-cpp's ReadBarcodes alone
# (dark on light), and against ReadBarcodes on the frame inverted
# beforehand (light on dark). WENDLEMARK_BENCH_REPEATS sets how many runs
# each figure is the best of.
set -euo pipefail
BUILD=${1:?usage: run-scanner.sh <build folder>}
QT_QPA_PLATFORM=offscreen exec "$BUILD/bench/bench_scanner"
