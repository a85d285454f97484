#!/usr/bin/env bash
# Runs a command against a private Xvfb server:  tools/with-xvfb.sh cmd args...
# The server picks its own free display number (-displayfd), so tests that
# start at the same moment never share or race for a display, as they can
# with xvfb-run -a.
set -uo pipefail
# -noreset: the server otherwise resets when its last client leaves, and a
# test that closes one device and opens the next can meet it mid-reset.
tmp="$(mktemp -d)"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$tmp/display" >"$tmp/log" 2>&1 &
server=$!
cleanup() { kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$tmp"; }
trap cleanup EXIT
for _ in $(seq 1 200); do
  [ -s "$tmp/display" ] && break
  if ! kill -0 "$server" 2>/dev/null; then
    echo "with-xvfb: Xvfb did not start:" >&2; cat "$tmp/log" >&2; exit 1
  fi
  sleep 0.05
done
if [ ! -s "$tmp/display" ]; then
  echo "with-xvfb: Xvfb gave no display number in 10 s" >&2; exit 1
fi
export DISPLAY=":$(head -n1 "$tmp/display")"
"$@"
