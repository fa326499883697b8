#!/usr/bin/env bash
# Uploads and downloads 200 files of 1 MiB and one file of 256 MiB through the
# WebDAV provider at concurrency 1 and 4, each figure beside curl -T / curl -o
# of the same files against the same Apache in the same run; then the listing
# of a tree of 46,810 files beside one curl sending a PROPFIND per folder
# (WENDLEMARK_BENCH_WEBDAV_TREE_DEPTH shrinks it). First, in a process of its
# own, the peak memory of listing one folder whose reply is a generated 50 MB
# multistatus from a loopback server (WENDLEMARK_BENCH_WEBDAV_MULTISTATUS_MB).
# Usage: bench/run-webdav.sh BUILD_DIR
# Smaller fixtures for a quick check: WENDLEMARK_BENCH_WEBDAV_FILES (count of
# small files), WENDLEMARK_BENCH_WEBDAV_LARGE_MIB, WENDLEMARK_BENCH_REPEATS.
set -euo pipefail
build=${1:?usage: run-webdav.sh BUILD_DIR}
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$build/bench/bench_webdav
[ -x "$bin" ] || { echo "run-webdav: $bin is missing; build the dev preset first" >&2; exit 1; }

server=$(mktemp -d)
chmod 755 "$server"
trap '"$root/scripts/test-servers/stop" "$server"; rm -rf "$server"' EXIT
"$root/scripts/test-servers/start" webdav "$server/webdav" >/dev/null
# shellcheck disable=SC1091
. "$server/webdav/env"

"$bin" --multistatus
"$bin"
