# Shared helpers of the test-server scripts. Every server listens on
# 127.0.0.1 only, on a port chosen at run time; a benchmark that starts them
# inside a network namespace of its own names that namespace's address in
# WENDLEMARK_TEST_SERVER_ADDRESS instead.
server_address=${WENDLEMARK_TEST_SERVER_ADDRESS:-127.0.0.1}

free_port() {
  python3 -c 'import socket, sys; s=socket.socket(); s.bind((sys.argv[1],0)); print(s.getsockname()[1])' "$server_address"
}

wait_port() {
  local i
  for i in $(seq 200); do
    (exec 3<>"/dev/tcp/$server_address/$1") 2>/dev/null && return 0
    sleep 0.05
  done
  echo "test-servers: nothing listens on $server_address:$1" >&2
  return 1
}

# register_pid DIR PID: stop kills it.
register_pid() { echo "$2" >> "$1/pids"; }

# register_cleanup DIR COMMAND...: stop runs it after the processes are gone.
register_cleanup() { local d=$1; shift; printf '%s\n' "$*" >> "$d/cleanup"; }

# add_env DIR NAME VALUE: exported to the tests (scripts/test sources DIR/env).
add_env() { printf 'export %s=%q\n' "$2" "$3" >> "$1/env"; }
