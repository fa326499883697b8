#!/usr/bin/env bash
# Syncs inside the real program: `wendlemark` under Xvfb, on a private
# keyring in a throwaway home, with an on-change push pairing of 2,000 files
# of 1-64 KiB to the WebDAV test server: its first push and the no-op run
# after it, beside tools/sync_run on the same folder with a fresh index.
# Usage: bench/run-program_sync.sh BUILD_DIR
# WENDLEMARK_BENCH_PROGRAM_SYNC_FILES=200 shrinks the fixture for a quick
# check; WENDLEMARK_BENCH_REPEATS sets how many rounds each figure is the
# best of (default 5).
set -euo pipefail
build=${1:?usage: run-program_sync.sh BUILD_DIR}
root=$(cd "$(dirname "$0")/.." && pwd)
[ -x "$build/bench/bench_program_sync" ] || {
  echo "run-program_sync: $build/bench/bench_program_sync is missing; build the dev preset first" >&2
  exit 1
}

servers=$(mktemp -d)
chmod 755 "$servers"
trap '"$root/scripts/test-servers/stop" "$servers"; rm -rf "$servers"' EXIT
"$root/scripts/test-servers/start" webdav "$servers/webdav" >/dev/null
# shellcheck disable=SC1091
. "$servers/webdav/env"
"$root/scripts/test-servers/with-keyring" \
  xvfb-run -a -s "-screen 0 1920x1080x24" \
  "$build/bench/bench_program_sync"
