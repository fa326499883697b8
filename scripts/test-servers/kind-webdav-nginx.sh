# WebDAV test server: nginx with its dav module and dav-ext (PROPFIND), basic
# auth, on 127.0.0.1 at a free port, with its own configuration, data, temp
# folders and logs below DIR. Unlike Apache mod_dav it leaves every name that
# begins with "." out of its listings (the file is still there and answers a
# PROPFIND of its own path), and it writes a PUT body to a temporary file
# that it renames into place.
# Sourced by scripts/test-servers/start, which calls start_server DIR.
#
# Exports to the tests:
#   WENDLEMARK_WEBDAV_NGINX_URL   the WebDAV root, http://127.0.0.1:PORT/dav/
#   WENDLEMARK_WEBDAV_NGINX_USER  user name accepted by the server
#   WENDLEMARK_WEBDAV_NGINX_PASS  its password
# and prints a provider specification that reaches the root.

start_server() {
  local dir=$1 d port user pass
  d=$dir/nginx
  port=$(free_port)
  user=wendlemark
  # A throwaway password per start; nothing else ever uses it.
  pass=$(python3 -c 'import secrets; print(secrets.token_urlsafe(18))')

  mkdir -p "$d/data" "$d/tmp/body" "$d/run" "$d/logs"
  chmod 755 "$d"
  # One process, as www-data, which owns what it writes: stop ends it
  # (a master's workers would outlive a master that had to be killed), and
  # leftovers finds it by its command line. The temporary body files are
  # renamed into the data folder, so both lie on one disk.
  chown www-data: "$d/data" "$d/tmp" "$d/tmp/body" "$d/run" "$d/logs"
  if ! setpriv --reuid=www-data --regid=www-data --clear-groups test -w "$d/data"; then
    echo "test-servers: www-data cannot reach $d/data; make the folders above it world-executable" >&2
    return 1
  fi
  # {SHA} entries, which nginx reads as Apache's htpasswd writes them.
  htpasswd -cbs "$d/htpasswd" "$user" "$pass" 2>/dev/null

  cat > "$d/nginx.conf" <<EOF
load_module /usr/lib/nginx/modules/ngx_http_dav_ext_module.so;
daemon off;
master_process off;
pid $d/run/nginx.pid;
error_log $d/logs/error.log warn;
events { worker_connections 512; }
http {
    access_log off;
    client_body_temp_path $d/tmp/body;
    proxy_temp_path $d/tmp/proxy;
    fastcgi_temp_path $d/tmp/fastcgi;
    uwsgi_temp_path $d/tmp/uwsgi;
    scgi_temp_path $d/tmp/scgi;
    keepalive_timeout 30s;
    server {
        listen 127.0.0.1:$port;
        server_name 127.0.0.1;
        location /dav/ {
            alias $d/data/;
            dav_methods PUT DELETE MKCOL COPY MOVE;
            dav_ext_methods PROPFIND OPTIONS;
            dav_access user:rw group:rw all:r;
            client_max_body_size 0;
            auth_basic "dav";
            auth_basic_user_file $d/htpasswd;
        }
    }
}
EOF

  local as_www=(setpriv --reuid=www-data --regid=www-data --clear-groups)
  "${as_www[@]}" /usr/sbin/nginx -t -p "$d" -e "$d/logs/error.log" -c "$d/nginx.conf" \
    >"$d/configtest.log" 2>&1 || {
    cat "$d/configtest.log" >&2
    return 1
  }
  "${as_www[@]}" /usr/sbin/nginx -p "$d" -e "$d/logs/error.log" -c "$d/nginx.conf" \
    >"$d/out.log" 2>&1 &
  register_pid "$dir" $!
  wait_port "$port" || { cat "$d/logs/error.log" "$d/out.log" >&2; return 1; }

  local url="http://127.0.0.1:$port/dav/"
  add_env "$dir" WENDLEMARK_WEBDAV_NGINX_URL "$url"
  add_env "$dir" WENDLEMARK_WEBDAV_NGINX_USER "$user"
  add_env "$dir" WENDLEMARK_WEBDAV_NGINX_PASS "$pass"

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
