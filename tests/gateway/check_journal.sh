#!/usr/bin/env bash
# Under systemd the gateway's lines are journal entries with fields. Here a
# socket of the test's own stands in for the journal (a private mount of
# /run/systemd, in a user namespace), and stderr is named in JOURNAL_STREAM
# as systemd would. Skipped (77) where namespaces or python3 are missing or
# the gateway was built without libsystemd.
#
#   check_journal.sh GATEWAY SIM
set -uo pipefail
gateway=$1 sim=$2
command -v python3 >/dev/null 2>&1 || { echo "needs python3"; exit 77; }
libs=$(ldd "$gateway" 2>/dev/null)
grep -q libsystemd <<<"$libs" || { echo "built without libsystemd"; exit 77; }
if [ -z "${LV_JOURNAL_INSIDE:-}" ]; then
  unshare -rmn true 2>/dev/null || { echo "no user namespaces here"; exit 77; }
  exec env LV_JOURNAL_INSIDE=1 unshare -rmn bash "$0" "$@"
fi
ip link set lo up
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$work"' EXIT
mount -t tmpfs tmpfs /run/systemd || { echo "cannot mount /run/systemd"; exit 77; }
mkdir -p /run/systemd/journal
python3 -c '
import socket, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
s.bind("/run/systemd/journal/socket")
s.settimeout(10)
with open(sys.argv[1], "wb") as f:
    try:
        while True:
            f.write(s.recv(65536) + b"\n--\n")
            f.flush()
    except socket.timeout:
        pass
' "$work/journal" &
for _ in $(seq 50); do [ -S /run/systemd/journal/socket ] && break; sleep 0.1; done
"$sim" --bind 127.0.0.1 --port 7001 --name "STUDIO J" >/dev/null 2>&1 &
: >"$work/stderr"
JOURNAL_STREAM=$(stat -L -c '%d:%i' "$work/stderr") "$gateway" --device 127.0.0.1 --port 7001 \
  --local-port 0 --http 127.0.0.1:0 --heartbeat-ms 200 >"$work/stdout" 2>>"$work/stderr" &
gw=$!
for _ in $(seq 100); do grep -q 'MESSAGE=link online' "$work/journal" 2>/dev/null && break; sleep 0.1; done
kill "$gw"
wait "$gw"
failed=0
for field in 'MESSAGE=link online' 'LV4420_EVENT=link' 'LV4420_DEVICE=STUDIO J' 'LV4420_LINK=online' \
  'PRIORITY=6' 'MESSAGE=http on 127.0.0.1:' 'LV4420_EVENT=start'; do
  grep -q "^$field" "$work/journal" || { echo "FAIL: no journal field '$field'"; failed=1; }
done
# Nothing goes to the streams while the journal takes the lines.
[ ! -s "$work/stdout" ] || { echo "FAIL: stdout got: $(head -3 "$work/stdout")"; failed=1; }
[ $failed = 0 ] && echo "journal entries carry the device, the link and the event"
exit $failed
