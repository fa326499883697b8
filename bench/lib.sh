# Shared helpers of the bench/run-*.sh scripts.

# now: seconds since the epoch with nanoseconds.
now() { date +%s.%N; }

# time_cmd COMMAND...: runs it and prints its wall time in seconds.
time_cmd() {
  local t0 t1
  t0=$(now); "$@" >/dev/null; t1=$(now)
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f\n", b - a }'
}

# bench_line NAME OURS BASELINE GOAL: the one-line figure scripts/bench collects.
bench_line() {
  awk -v n="$1" -v o="$2" -v b="$3" -v g="$4" \
    'BEGIN { r = (b > 0) ? o / b : 0; printf "BENCH %s ours=%.6g baseline=%.6g ratio=%.3f goal=%s\n", n, o, b, r, g }'
}
