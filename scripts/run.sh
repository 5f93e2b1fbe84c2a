#!/usr/bin/env bash
# Sets up the machine, builds the program and runs its main job: a local chronyd on a free
# loopback port, polled by the example flowchart NTP-Time-Poll.qdl without a display; the run's
# log is printed; chronyd is stopped afterwards. The exit code is the run's.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build="$root/build/release"
"$root/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=Release -DMARLOWIN_TESTS=OFF
"$build/app/marlowin" --version

example="$root/Examples/NTP-Time-Poll.qdl"
if [ ! -f "$example" ]; then
  echo "run.sh: $example is missing" >&2
  exit 1
fi

chronyd=$(command -v chronyd || echo /usr/sbin/chronyd)
work=$(mktemp -d "${TMPDIR:-/tmp}/marlowin-run-XXXXXX")
chmod 1777 "$work" # chronyd writes its drift file after dropping its privileges
pid=""
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# A free UDP port on the loopback address.
port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat >"$work/chrony.conf" <<CONF
port $port
bindaddress 127.0.0.1
allow 127.0.0.1
local stratum 8
cmdport 0
pidfile $work/chronyd.pid
driftfile $work/chrony.drift
CONF
timeout 120 "$chronyd" -d -x -f "$work/chrony.conf" >"$work/chronyd.log" 2>&1 &
pid=$!
sleep 1

echo "Polling chronyd on 127.0.0.1:$port with $example"
status=0
timeout 60 "$build/app/marlowin" --run --exit --outfile="$work/run.log" --verbosity=full \
  --arguments=127.0.0.1 --arguments="$port" "$example" >/dev/null || status=$?
echo "---- log ----"
cat "$work/run.log" 2>/dev/null || true
echo "---- exit code $status ----"
exit "$status"
