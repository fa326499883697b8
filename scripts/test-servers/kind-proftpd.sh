# shellcheck shell=bash
# ProFTPD's SFTP module (mod_sftp), a second SFTP server beside OpenSSH: its
# own configuration, host key and a virtual user of its own password file, so
# no system account is made; the user logs in with its password or the one
# key in keys/. It exports the variables of the sftp kind under
# WENDLEMARK_PROFTPD_* (HOST, PORT, USER, PASSWORD, BASE_PATH,
# HOST_KEY_SHA256, KEY_DIR, LOG), and the tests run the SFTP provider against
# both. Sourced by start, which defines the helpers of lib.sh; only the
# provider specification goes to stdout.

proftpd_random_hex() { od -An -N"$1" -tx1 /dev/urandom | tr -d ' \n'; }

start_server() {
  local dir=$1
  local port user pass fp uid
  port=$(free_port)
  user="wmproftpd$(proftpd_random_hex 4)"
  pass=$(proftpd_random_hex 12)
  # The files it writes belong to a number of no account on the machine.
  uid=$((61000 + $(od -An -N2 -tu2 /dev/urandom) % 3000))
  mkdir -p "$dir/home" "$dir/keys" "$dir/auth"
  chmod 755 "$dir" "$dir/auth"
  chown "$uid:$uid" "$dir/home"

  ssh-keygen -q -t ed25519 -N '' -C '' -f "$dir/ssh_host_ed25519_key"
  fp=$(ssh-keygen -lf "$dir/ssh_host_ed25519_key.pub" -E sha256 | awk '{print $2}')
  ssh-keygen -q -t ed25519 -C '' -N '' -f "$dir/keys/openssh"
  # mod_sftp reads authorized keys in the RFC 4716 form.
  ssh-keygen -e -f "$dir/keys/openssh.pub" > "$dir/auth/$user"
  chmod 644 "$dir/auth/$user"

  # name:password:uid:gid:gecos:home:shell, as mod_auth_file reads it.
  printf '%s:%s:%s:%s::%s:/bin/sh\n' "$user" "$(openssl passwd -6 -stdin <<< "$pass")" \
    "$uid" "$uid" "$dir/home" > "$dir/passwd"
  printf 'wm%s:x:%s:\n' "$uid" "$uid" > "$dir/group"
  chmod 600 "$dir/passwd"

  cat > "$dir/proftpd.conf" <<EOF
ServerName "wendlemark test"
ServerType standalone
DefaultAddress 127.0.0.1
SocketBindTight on
UseIPv6 off
Port $port
PidFile $dir/proftpd.pid
ScoreboardFile $dir/proftpd.scoreboard
# mod_delay stretches every login to a learned time (against guessing which
# users exist): a test's login need not wait.
DelayEngine off
SystemLog $dir/proftpd.log
TransferLog none
WtmpLog off
UseReverseDNS off
# Parallel test runs open many connections at once.
MaxInstances 200
User nobody
Group nogroup
AuthOrder mod_auth_file.c
AuthUserFile $dir/passwd
AuthGroupFile $dir/group
RequireValidShell off
Umask 022
AllowOverwrite on

ModulePath /usr/lib/proftpd
LoadModule mod_sftp.c
SFTPEngine on
SFTPLog $dir/sftp.log
SFTPHostKey $dir/ssh_host_ed25519_key
SFTPAuthMethods publickey password
SFTPAuthorizedUserKeys file:$dir/auth/%u
EOF
  /usr/sbin/proftpd -t -c "$dir/proftpd.conf" >"$dir/check.log" 2>&1 || { cat "$dir/check.log" >&2; return 1; }
  /usr/sbin/proftpd -n -c "$dir/proftpd.conf" >"$dir/out.log" 2>&1 &
  register_pid "$dir" $!
  wait_port "$port"

  add_env "$dir" WENDLEMARK_PROFTPD_HOST 127.0.0.1
  add_env "$dir" WENDLEMARK_PROFTPD_PORT "$port"
  add_env "$dir" WENDLEMARK_PROFTPD_USER "$user"
  add_env "$dir" WENDLEMARK_PROFTPD_PASSWORD "$pass"
  add_env "$dir" WENDLEMARK_PROFTPD_BASE_PATH "$dir/home"
  add_env "$dir" WENDLEMARK_PROFTPD_HOST_KEY_SHA256 "$fp"
  add_env "$dir" WENDLEMARK_PROFTPD_KEY_DIR "$dir/keys"
  add_env "$dir" WENDLEMARK_PROFTPD_LOG "$dir/sftp.log"

  printf '{"kind":"sftp","settings":{"host":"127.0.0.1","port":"%s","username":"%s","basePath":"%s"},"secrets":{"password":"%s"},"remotePrefix":"wendlemark","hostKeySha256":"%s"}\n' \
    "$port" "$user" "$dir/home" "$pass" "$fp"
}
