#!/usr/bin/env bash
# Whole sync runs through tools/sync_run against each real test server: the
# first push of 2,000 files of 1-64 KiB at concurrency 4 beside curl / sftp
# moving the same bytes, and the following no-op run beside the provider's own
# listing of the tree plus the local scan (goal: at most 1.5 times that).
# Usage: bench/run-e2e.sh BUILD_DIR [KIND...]   (default: webdav sftp s3)
# WENDLEMARK_BENCH_E2E_FILES=200 shrinks the fixture for a quick check.
set -euo pipefail
build=${1:?usage: run-e2e.sh BUILD_DIR [KIND...]}
shift
kinds=("$@")
[ ${#kinds[@]} -gt 0 ] || kinds=(webdav sftp s3)
root=$(cd "$(dirname "$0")/.." && pwd)
for exe in "$build/bench/bench_e2e" "$build/tools/sync_run"; do
  [ -x "$exe" ] || { echo "run-e2e: $exe is missing; build the dev preset first" >&2; exit 1; }
done

servers=$(mktemp -d)
chmod 755 "$servers"
trap '"$root/scripts/test-servers/stop" "$servers"; rm -rf "$servers"' EXIT
for kind in "${kinds[@]}"; do
  "$root/scripts/test-servers/start" "$kind" "$servers/$kind" >/dev/null
  # shellcheck disable=SC1090
  . "$servers/$kind/env"
done
"$build/bench/bench_e2e" "$build/tools/sync_run" "${kinds[@]}"
