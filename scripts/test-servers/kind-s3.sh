# S3 test server: @20minutes/s3rver (pinned in package-lock.json, installed
# into node_modules by scripts/install-deps), which verifies Signature
# Version 4, on 127.0.0.1 at a free port with its data below DIR.
# Sourced by scripts/test-servers/start, which calls start_server DIR.
# With WENDLEMARK_S3RVER_REQUEST_LOG=FILE set, the server appends a line per
# request to FILE (see s3rver.js), for counting a run's requests.
#
# Exports to the tests:
#   WENDLEMARK_S3_ENDPOINT    127.0.0.1
#   WENDLEMARK_S3_PORT        the port (plain HTTP)
#   WENDLEMARK_S3_REGION      the signing region
#   WENDLEMARK_S3_BUCKET      a bucket that exists
#   WENDLEMARK_S3_ACCESS_KEY  the only access key the server accepts
#   WENDLEMARK_S3_SECRET_KEY  its secret
#   WENDLEMARK_S3_DATA_DIR    the server's data folder (a folder per bucket)
# and prints a provider specification that reaches the bucket root.

start_server() {
  local dir=$1 d root port bucket access secret region
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
  d=$dir/s3
  mkdir -p "$d/data"
  if [ ! -f "$root/node_modules/@20minutes/s3rver/package.json" ]; then
    echo "test-servers: @20minutes/s3rver is not installed; run scripts/install-deps" >&2
    return 1
  fi
  port=$(free_port)
  bucket=wm-test
  region=us-east-1
  # A throwaway key pair per start; nothing else ever uses it.
  access=WM$(python3 -c 'import secrets; print(secrets.token_hex(8).upper())')
  secret=$(python3 -c 'import secrets; print(secrets.token_urlsafe(30))')

  (cd "$root" && WENDLEMARK_S3RVER_ACCESS_KEY=$access WENDLEMARK_S3RVER_SECRET_KEY=$secret \
    WENDLEMARK_S3RVER_ADDRESS=$server_address \
    exec node scripts/test-servers/s3rver.js "$port" "$d/data" "$bucket") >"$d/s3rver.log" 2>&1 &
  register_pid "$dir" $!
  wait_port "$port" || { cat "$d/s3rver.log" >&2; return 1; }

  add_env "$dir" WENDLEMARK_S3_ENDPOINT "$server_address"
  add_env "$dir" WENDLEMARK_S3_DATA_DIR "$d/data"
  add_env "$dir" WENDLEMARK_S3_PORT "$port"
  add_env "$dir" WENDLEMARK_S3_REGION "$region"
  add_env "$dir" WENDLEMARK_S3_BUCKET "$bucket"
  add_env "$dir" WENDLEMARK_S3_ACCESS_KEY "$access"
  add_env "$dir" WENDLEMARK_S3_SECRET_KEY "$secret"

  python3 - "$server_address" "$port" "$region" "$bucket" "$access" "$secret" <<'PY'
import json, sys
address, port, region, bucket, access, secret = sys.argv[1:7]
print(json.dumps({
    "kind": "s3",
    "settings": {"endpoint": address, "port": port, "useSsl": "false",
                 "region": region, "bucket": bucket},
    "secrets": {"accessKey": access, "secretKey": secret},
    "remotePrefix": "",
}))
PY
}
