#!/usr/bin/env bash
# Usage: run-plan.sh BUILD_DIR
# WENDLEMARK_BENCH_PLAN_ENTRIES shrinks the fixture (default 100000 paths).
set -euo pipefail
BUILD=${1:?usage: run-plan.sh BUILD_DIR}
"$BUILD/bench/bench_plan"
