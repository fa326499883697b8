#!/usr/bin/env bash
# The mobile background pass over 20 unchanged pairings of 5,000 files each
# on the WebDAV test server, beside the sum of sync_run's no-op runs of the
# same pairings in the same run (goal: at most 1.2 times that).
# Usage: bench/run-mobile_pass.sh BUILD_DIR
# WENDLEMARK_BENCH_MOBILE_PAIRINGS, WENDLEMARK_BENCH_MOBILE_FILES and
# WENDLEMARK_BENCH_REPEATS shrink it for a quick check.
set -euo pipefail
build=${1:?usage: run-mobile_pass.sh BUILD_DIR}
root=$(cd "$(dirname "$0")/.." && pwd)
for exe in "$build/bench/bench_mobile_pass" "$build/tools/sync_run"; do
  [ -x "$exe" ] || { echo "run-mobile_pass: $exe is missing; build the dev preset first" >&2; exit 1; }
done

server=$(mktemp -d)
chmod 755 "$server"
trap '"$root/scripts/test-servers/stop" "$server"; rm -rf "$server"' EXIT
"$root/scripts/test-servers/start" webdav "$server/webdav" > "$server/spec.json"
chmod 600 "$server/spec.json"

"$build/bench/bench_mobile_pass" "$build/tools/sync_run" "$server/spec.json"
