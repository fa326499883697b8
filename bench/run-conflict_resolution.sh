#!/usr/bin/env bash
# Resolves 1,000 conflicts of 4 KiB as keepMine on a worker against the WebDAV
# test server, beside the provider's own 1,000 uploads and 1,000 deletes of
# the same sizes against the same Apache in the same run.
# WENDLEMARK_BENCH_CONFLICT_ROWS (1000) and WENDLEMARK_BENCH_REPEATS (3)
# shrink it for a quick check.
set -euo pipefail
build=${1:?usage: run-conflict_resolution.sh BUILD_DIR}
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$build/bench/bench_conflict_resolution
[ -x "$bin" ] || { echo "run-conflict_resolution: $bin is missing; build the dev preset first" >&2; exit 1; }

server=$(mktemp -d)
chmod 755 "$server"
trap '"$root/scripts/test-servers/stop" "$server"; rm -rf "$server"' EXIT
"$root/scripts/test-servers/start" webdav "$server/webdav" >/dev/null
# shellcheck disable=SC1091
. "$server/webdav/env"
if [ -z "${WENDLEMARK_BENCH_DIR:-}" ]; then
  WENDLEMARK_BENCH_DIR=$server/scratch; export WENDLEMARK_BENCH_DIR
fi
"$bin"
