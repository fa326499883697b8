#!/usr/bin/env bash
# S3 transfer benchmark against the S3 test server, which this script starts
# on 127.0.0.1 and stops again.   bench/run-s3.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: run-s3.sh BUILD_DIR}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
servers=$(mktemp -d)
chmod 755 "$servers"
trap '"$root/scripts/test-servers/stop" "$servers"; rm -rf "$servers"' EXIT
"$root/scripts/test-servers/start" s3 "$servers/s3" >/dev/null
# shellcheck disable=SC1091
. "$servers/s3/env"
"$build/bench/bench_s3"
