#!/bin/sh
# Runs keyboard_tree_test.py against the program $1 on the X display of the
# caller, inside a D-Bus session of its own with an accessibility bus, as a
# desktop with a screen reader has them. The session bus activates no
# service (no keyring, no notification server): the program meets none.
set -eu
here=$(dirname "$0")
if [ -z "${DISPLAY:-}" ]; then
  echo "no X display: run under xvfb-run" >&2
  exit 77
fi
config=$(mktemp)
trap 'rm -f "$config"' EXIT
cat >"$config" <<'CONF'
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
exec dbus-run-session --config-file="$config" -- sh -c '
  /usr/libexec/at-spi-bus-launcher --launch-immediately &
  launcher=$!
  i=0
  until dbus-send --session --dest=org.a11y.Bus --print-reply /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1; do
    i=$((i + 1)); [ $i -lt 100 ] || { echo "no accessibility bus" >&2; exit 1; }
    sleep 0.05
  done
  status=0
  /usr/bin/python3 "$1/keyboard_tree_test.py" "$2" || status=$?
  kill $launcher 2>/dev/null || true
  exit $status' sh "$here" "$1"
