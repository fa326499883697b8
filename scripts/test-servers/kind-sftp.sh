# shellcheck shell=bash
# OpenSSH with its own configuration, host key and a throwaway user that logs in
# with a password or any of the authorized keys below. Sourced by start, which
# defines the helpers of lib.sh; only the provider specification goes to stdout.

# retry COMMAND...: useradd/userdel fail while another process holds the
# passwd lock; several test runs on one machine can collide there.
sftp_retry() {
  local i
  for i in 1 2 3 4 5 6 7 8 9 10; do
    "$@" && return 0
    sleep 0.3
  done
  return 1
}

sftp_random_hex() { od -An -N"$1" -tx1 /dev/urandom | tr -d ' \n'; }

start_server() {
  local dir=$1
  local port skewed_port user pass passphrase fp
  port=$(free_port)
  # A second port whose SFTP server reports file times in stat replies a
  # second off its folder listings (sftp-skewed-attributes.py).
  skewed_port=$(free_port)
  while [ "$skewed_port" = "$port" ]; do skewed_port=$(free_port); done
  cp "$(dirname "${BASH_SOURCE[0]}")/sftp-skewed-attributes.py" "$dir/sftp-skewed-attributes.py"
  chmod 755 "$dir/sftp-skewed-attributes.py"
  user="wmsftp$(sftp_random_hex 4)"
  pass=$(sftp_random_hex 12)
  passphrase="pass-$(sftp_random_hex 6)"
  mkdir -p "$dir/home" "$dir/keys" "$dir/auth" /run/sshd
  chmod 755 "$dir" "$dir/auth"

  ssh-keygen -q -t ed25519 -N '' -C '' -f "$dir/ssh_host_ed25519_key"
  fp=$(ssh-keygen -lf "$dir/ssh_host_ed25519_key.pub" -E sha256 | awk '{print $2}')

  # Every key format the provider accepts, plain and encrypted, and one it refuses.
  ssh-keygen -q -t ed25519 -C '' -N '' -f "$dir/keys/openssh"
  ssh-keygen -q -t rsa -b 2048 -C '' -N "$passphrase" -f "$dir/keys/openssh_enc"
  ssh-keygen -q -t rsa -b 2048 -C '' -m PEM -N '' -f "$dir/keys/rsa_pem"
  ssh-keygen -q -t rsa -b 2048 -C '' -m PEM -N "$passphrase" -f "$dir/keys/rsa_pem_enc"
  ssh-keygen -q -t ecdsa -b 256 -C '' -m PEM -N '' -f "$dir/keys/ec_pem"
  ssh-keygen -q -t ecdsa -b 384 -C '' -m PEM -N "$passphrase" -f "$dir/keys/ec_pem_enc"
  ssh-keygen -q -t rsa -b 2048 -C '' -m PKCS8 -N '' -f "$dir/keys/pkcs8"

  sftp_retry useradd -M -d "$dir/home" -s /bin/sh "$user" >&2
  register_cleanup "$dir" "for i in 1 2 3 4 5 6 7 8 9 10; do userdel $user && break; sleep 0.3; done"
  chown "$user": "$dir/home"
  # Both are hex digits, safe inside the command; a retry needs its own input.
  sftp_retry sh -c "echo '$user:$pass' | chpasswd" >&2
  cat "$dir"/keys/*.pub > "$dir/auth/$user"
  chmod 644 "$dir/auth/$user"

  cat > "$dir/sshd_config" <<EOF
Port $port
Port $skewed_port
ListenAddress 127.0.0.1
HostKey $dir/ssh_host_ed25519_key
PidFile $dir/sshd.pid
AuthorizedKeysFile $dir/auth/%u
PubkeyAuthentication yes
PasswordAuthentication yes
KbdInteractiveAuthentication no
PermitRootLogin no
UsePAM no
StrictModes no
AllowUsers $user
# Parallel test runs open many connections at once.
MaxStartups 200
MaxSessions 50
Subsystem sftp internal-sftp
LogLevel VERBOSE
Match LocalPort $skewed_port
  ForceCommand /usr/bin/python3 $dir/sftp-skewed-attributes.py
EOF
  /usr/sbin/sshd -t -f "$dir/sshd_config" >&2
  /usr/sbin/sshd -D -e -f "$dir/sshd_config" >"$dir/sshd.log" 2>&1 &
  register_pid "$dir" $!
  wait_port "$port"
  wait_port "$skewed_port"

  add_env "$dir" WENDLEMARK_SFTP_HOST 127.0.0.1
  add_env "$dir" WENDLEMARK_SFTP_PORT "$port"
  add_env "$dir" WENDLEMARK_SFTP_SKEWED_PORT "$skewed_port"
  add_env "$dir" WENDLEMARK_SFTP_USER "$user"
  add_env "$dir" WENDLEMARK_SFTP_PASSWORD "$pass"
  add_env "$dir" WENDLEMARK_SFTP_BASE_PATH "$dir/home"
  add_env "$dir" WENDLEMARK_SFTP_HOST_KEY_SHA256 "$fp"
  add_env "$dir" WENDLEMARK_SFTP_KEY_DIR "$dir/keys"
  add_env "$dir" WENDLEMARK_SFTP_KEY_PASSPHRASE "$passphrase"
  add_env "$dir" WENDLEMARK_SFTP_LOG "$dir/sshd.log"

  # The server's host key travels with the specification, so that a scripted
  # run trusts it without asking.
  printf '{"kind":"sftp","settings":{"host":"127.0.0.1","port":"%s","username":"%s","basePath":"%s"},"secrets":{"password":"%s"},"remotePrefix":"wendlemark","hostKeySha256":"%s"}\n' \
    "$port" "$user" "$dir/home" "$pass" "$fp"
}
