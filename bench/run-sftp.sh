#!/usr/bin/env bash
# Uploads and downloads 200 files of 1 MiB and one of 256 MiB through the SFTP
# provider at concurrency 1 and 4, each beside OpenSSH's `sftp -b` moving the
# same files to the same server in the same run, then pulls 2,000 files of
# 1-64 KiB at concurrency 4 beside four `sftp -b` clients getting them (time
# and CPU time; WENDLEMARK_BENCH_SFTP_PULL_FILES shrinks it), then lists a tree of
# 46,810 files beside one `sftp -b` batch of `ls -l` (WENDLEMARK_BENCH_SFTP_TREE_DEPTH
# shrinks it) and measures the peak memory of a whole no-op run over that
# tree. Starts its own sshd.
#   WENDLEMARK_BENCH_SFTP_FILES / _FILE_KIB / _BIG_MIB shrink the fixture,
#   WENDLEMARK_BENCH_SFTP_REPEATS (default 2) takes the best of that many runs.
set -euo pipefail
build=${1:?usage: run-sftp.sh BUILD_DIR}
root=$(cd "$(dirname "$0")/.." && pwd)
exe="$build/bench/bench_sftp"
[ -x "$exe" ] || { echo "run-sftp: $exe is missing; build target bench_sftp" >&2; exit 1; }

servers=$(mktemp -d)
chmod 755 "$servers"
trap '"$root/scripts/test-servers/stop" "$servers"; rm -rf "$servers"' EXIT
"$root/scripts/test-servers/start" sftp "$servers/sftp" > "$servers/spec.json"
# shellcheck disable=SC1091
. "$servers/sftp/env"
"$exe"
