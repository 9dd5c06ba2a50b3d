#!/usr/bin/env bash
# Installs what is missing, builds, and starts the control panel.
#
#   ./run.sh [panel options]        the panel next to a simulated device: starts
#                                   lv4420-sim on 127.0.0.1 port 7001 and points
#                                   the panel at it; the simulator stops when the
#                                   panel exits
#   ./run.sh --lan [panel options]  the panel alone, talking to real devices on
#                                   the LAN (broadcast 255.255.255.255, port 7000)
#
# Without a display the panel runs under xvfb-run (nothing is visible then).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh

lan=0
if [ "${1:-}" = "--lan" ]; then
  lan=1
  shift
fi

find_exe() {
  find "$LV_BUILD" -maxdepth 3 -type f -name "$1" -perm -u+x | head -n 1
}

panel=$(find_exe lv4420-panel)
if [ -z "$panel" ]; then
  echo "lv4420-panel was not built; see the build output above." >&2
  exit 1
fi

launcher=()
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  if command -v xvfb-run >/dev/null 2>&1; then
    echo "No display: running the panel under xvfb-run (it will not be visible)."
    launcher=(xvfb-run -a)
  else
    echo "No display and no xvfb-run: using the offscreen platform."
    export QT_QPA_PLATFORM=offscreen
  fi
fi

if [ "$lan" = 1 ]; then
  exec "${launcher[@]}" "$panel" "$@"
fi

sim_port=7001
sim_pid=""
stop_sim() {
  if [ -n "$sim_pid" ] && kill -0 "$sim_pid" 2>/dev/null; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
}
trap stop_sim EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

sim=$(find_exe lv4420-sim)
if [ -n "$sim" ]; then
  "$sim" --bind 127.0.0.1 --port "$sim_port" &
  sim_pid=$!
  sleep 0.5
  if ! kill -0 "$sim_pid" 2>/dev/null; then
    echo "lv4420-sim did not start (is port $sim_port taken?); the panel will find no device." >&2
    sim_pid=""
  else
    echo "Simulated device lv4420-sim running on 127.0.0.1:$sim_port (pid $sim_pid)."
  fi
else
  echo "lv4420-sim is not built in this tree; starting the panel without a simulated device." >&2
fi

echo "Starting the panel: SCANNING looks for devices at 127.0.0.1:$sim_port."
status=0
# A system-chosen local port: the simulator answers whichever port asked, and
# a port 7000 taken by another program cannot make the panel deaf.
"${launcher[@]}" "$panel" --broadcast-address 127.0.0.1 --device-port "$sim_port" \
  --local-port 0 "$@" &
panel_pid=$!
trap 'kill "$panel_pid" 2>/dev/null; exit 143' TERM HUP
wait "$panel_pid" || status=$?
exit "$status"
