# WebDAV test server: Apache httpd with mod_dav, basic auth, on 127.0.0.1 at a
# free port, with its own configuration, data and logs below DIR.
# Sourced by scripts/test-servers/start, which calls start_server DIR.
#
# Exports to the tests:
#   WENDLEMARK_WEBDAV_URL   the WebDAV root, http://127.0.0.1:PORT/dav/
#   WENDLEMARK_WEBDAV_DATA_DIR  the folder the root serves (benchmarks lay
#                           large trees there directly)
#   WENDLEMARK_WEBDAV_USER  user name accepted by the server
#   WENDLEMARK_WEBDAV_PASS  its password
# and prints a provider specification that reaches the root.

start_server() {
  local dir=$1 d port user pass mods
  d=$dir/dav
  mods=/usr/lib/apache2/modules
  port=$(free_port)
  user=wendlemark
  # A throwaway password per start; nothing else ever uses it.
  pass=$(python3 -c 'import secrets; print(secrets.token_urlsafe(18))')

  mkdir -p "$d/data" "$d/lock" "$d/run" "$d/logs"
  chmod 755 "$d"
  # Apache's workers run as www-data and must own what they write.
  chown www-data: "$d/data" "$d/lock"
  # Every folder above DIR must be traversable for www-data (a mktemp -d
  # folder is 0700), or Apache answers every request with 403.
  if ! setpriv --reuid=www-data --regid=www-data --clear-groups test -w "$d/data"; then
    echo "test-servers: www-data cannot reach $d/data; make the folders above it world-executable" >&2
    return 1
  fi
  # SHA-1 (-s) rather than bcrypt: bcrypt costs the server about 2 ms per
  # request, which would distort every timing against this server.
  htpasswd -cbs "$d/htpasswd" "$user" "$pass" 2>/dev/null

  cat > "$d/httpd.conf" <<EOF
ServerRoot "$d"
ServerName $server_address
Listen $server_address:$port
DefaultRuntimeDir "$d/run"
PidFile "$d/run/httpd.pid"
# Process-shared pthread mutexes: with fcntl lock files the DAV lock
# database's mutex reports false deadlocks (EDEADLK) between the server's
# threads when many uploads overlap, and the PUT or MKCOL answers 500.
Mutex pthread default
ErrorLog "$d/logs/error.log"
LogLevel warn
LoadModule mpm_event_module  $mods/mod_mpm_event.so
LoadModule authz_core_module $mods/mod_authz_core.so
LoadModule authz_user_module $mods/mod_authz_user.so
LoadModule authn_core_module $mods/mod_authn_core.so
LoadModule authn_file_module $mods/mod_authn_file.so
LoadModule auth_basic_module $mods/mod_auth_basic.so
LoadModule alias_module      $mods/mod_alias.so
LoadModule dav_module        $mods/mod_dav.so
LoadModule dav_fs_module     $mods/mod_dav_fs.so
User www-data
Group www-data
# Enough workers for parallel test binaries, each with up to eight transfers.
ThreadsPerChild 25
MaxRequestWorkers 150
KeepAliveTimeout 30
DavLockDB "$d/lock/DavLock"
DocumentRoot "$d/data"
Alias /dav "$d/data"
<Directory "$d/data">
    Dav On
    Options None
    AllowOverride None
    AuthType Basic
    AuthName "dav"
    AuthUserFile "$d/htpasswd"
    Require valid-user
</Directory>
EOF

  /usr/sbin/apache2 -t -f "$d/httpd.conf" >"$d/logs/configtest.log" 2>&1 || {
    cat "$d/logs/configtest.log" >&2
    return 1
  }
  /usr/sbin/apache2 -f "$d/httpd.conf" -DFOREGROUND >"$d/logs/out.log" 2>&1 &
  register_pid "$dir" $!
  wait_port "$port" || { cat "$d/logs/error.log" "$d/logs/out.log" >&2; return 1; }

  local url="http://$server_address:$port/dav/"
  add_env "$dir" WENDLEMARK_WEBDAV_URL "$url"
  add_env "$dir" WENDLEMARK_WEBDAV_USER "$user"
  add_env "$dir" WENDLEMARK_WEBDAV_PASS "$pass"
  add_env "$dir" WENDLEMARK_WEBDAV_DATA_DIR "$d/data"

  python3 - "$url" "$user" "$pass" <<'EOF'
import json, sys
url, user, password = sys.argv[1:4]
print(json.dumps({
    "kind": "webdav",
    "settings": {"baseUrl": url, "username": user},
    "secrets": {"password": password},
    "remotePrefix": "",
}))
EOF
}
