#!/bin/sh
# Runs inside a private network namespace (unshare -rn): a bridge br0
# (10.47.0.1/24, the default route, so that a broadcast to 255.255.255.255
# leaves by it) with two lv4420-sim, each in a network namespace of its own
# behind a veth pair (10.47.0.2 and 10.47.0.3, port 7000), answering with the
# names given; then runs the command given and stops the simulators.
#
#   two-devices.sh SIM NAME1 NAME2 COMMAND [ARGS...]
set -eu
sim=$1 name2=$2 name3=$3
shift 3
ip link set lo up
ip link add br0 type bridge
ip addr add 10.47.0.1/24 dev br0
ip link set br0 up
ip route add default dev br0
pids=""
trap 'for p in $pids; do kill "$p" 2>/dev/null || true; done' EXIT
for i in 2 3; do
  eval name=\$name$i
  ip link add "v$i" type veth peer name "p$i"
  ip link set "v$i" master br0
  ip link set "v$i" up
  # The simulator's namespace: it waits (bounded) for its end of the pair.
  unshare -n sh -c '
    n=0
    until ip link show "$0" >/dev/null 2>&1; do
      n=$((n + 1)); [ "$n" -le 200 ] || exit 9; sleep 0.02
    done
    ip link set lo up
    ip addr add "$1/24" dev "$0"
    ip link set "$0" up
    exec "$2" --bind 0.0.0.0 --port 7000 --name "$3"
  ' "p$i" "10.47.0.$i" "$sim" "$name" >/dev/null 2>&1 &
  pid=$!
  pids="$pids $pid"
  # Moved once the child has its own namespace (bounded wait).
  n=0
  until [ "$(readlink "/proc/$pid/ns/net")" != "$(readlink /proc/self/ns/net)" ]; do
    n=$((n + 1)); [ "$n" -le 200 ] || exit 9; sleep 0.01
  done
  ip link set "p$i" netns "$pid"
done
"$@"
