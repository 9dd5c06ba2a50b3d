#!/usr/bin/env bash
# Installs what is missing, builds the four programs (panel, simulator,
# controller and gateway; not the tests and benchmarks, which ./test.sh
# builds), and starts the control panel.
#
#   ./run.sh [panel options]        the panel next to a simulated device: starts
#                                   lv4420-sim on 127.0.0.1 port 7001 and points
#                                   the panel at it; the simulator stops when the
#                                   panel exits; prints the controller and
#                                   gateway command lines that reach it
#   ./run.sh --lan [panel options]  the panel alone, talking to real devices on
#                                   the LAN (broadcast 255.255.255.255, port 7000)
#
# Without a display the panel runs under xvfb-run, on a 1920x1080 screen
# (nothing is visible then); with QT_QPA_PLATFORM=offscreen it draws off screen.
# The panel (with its Xvfb) runs in a process group of its own; Ctrl-C, TERM,
# HUP or the end of this script stop that whole group and the simulator.
#
# Environment: LV_SKIP_SETUP=1 starts an existing build in $LV_BUILD (default
# build/) without installing or building; LV_SIM_PORT moves the simulator
# (default 7001).
set -euo pipefail
start_dir=$PWD
cd "$(dirname "$0")"
if [ "${LV_SKIP_SETUP:-0}" = 1 ] && [ -d "${LV_BUILD:-build}" ]; then
  LV_BUILD="$(cd "${LV_BUILD:-build}" && pwd)"
else
  # Only what this script starts, and the libraries they link.
  source scripts/setup.sh --targets lv4420-panel lv4420-sim lv4420ctl lv4420-gateway
fi
case $LV_BUILD in
  /*) ;;
  *) LV_BUILD=$PWD/$LV_BUILD ;;
esac

lan=0
if [ "${1:-}" = "--lan" ]; then
  lan=1
  shift
fi

find_exe() {
  find "$LV_BUILD" -maxdepth 3 -type f -name "$1" -perm -u+x | head -n 1
}

# A path as it is typed in the directory run.sh was started from.
shown_path() {
  case $1 in
    "$start_dir"/*) printf '%s\n' "${1#"$start_dir"/}" ;;
    *) printf '%s\n' "$1" ;;
  esac
}

panel=$(find_exe lv4420-panel)
if [ -z "$panel" ]; then
  echo "lv4420-panel was not built; see the build output above." >&2
  exit 1
fi

launcher=()
if [ "${QT_QPA_PLATFORM:-}" = offscreen ]; then
  echo "QT_QPA_PLATFORM=offscreen: the panel draws off screen (it will not be visible)."
elif [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  if command -v xvfb-run >/dev/null 2>&1; then
    echo "No display: running the panel under xvfb-run (it will not be visible)."
    launcher=(xvfb-run -a -s "-screen 0 1920x1080x24")
  else
    echo "No display and no xvfb-run: using the offscreen platform."
    export QT_QPA_PLATFORM=offscreen
  fi
fi

sim_pid=""
panel_group=""

# True while any process of the group is left.
group_alive() {
  kill -0 -- "-$1" 2>/dev/null
}

# Waits up to $2 tenths of a second for the group to end.
wait_group() {
  local i
  for ((i = 0; i < $2; i++)); do
    group_alive "$1" || return 0
    sleep 0.1
  done
  ! group_alive "$1"
}

stop_panel() {
  local group=$panel_group
  panel_group=""
  [ -n "$group" ] || return 0
  # The panel first, so that xvfb-run ends its Xvfb and removes its files;
  # then whatever of the group is left.
  if command -v pgrep >/dev/null 2>&1; then
    pgrep -g "$group" -x lv4420-panel | xargs -r kill -TERM 2>/dev/null || true
  else
    kill -TERM -- "-$group" 2>/dev/null || true
  fi
  wait_group "$group" 50 && return 0
  kill -TERM -- "-$group" 2>/dev/null || true
  wait_group "$group" 20 && return 0
  kill -KILL -- "-$group" 2>/dev/null || true
}

# The simulator is told to stop before the panel is stopped (which may take
# seconds), and waited for after.
signal_sim() {
  [ -z "$sim_pid" ] || kill -TERM "$sim_pid" 2>/dev/null || true
}

stop_sim() {
  local pid=$sim_pid
  sim_pid=""
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
}

cleanup() {
  trap - INT TERM HUP
  signal_sim
  stop_panel
  stop_sim
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# Starts the panel in a process group of its own (job control on for this one
# command): its Xvfb joins that group, and the panel does not ignore signals
# as a plain background command of a script would.
start_panel() {
  set -m
  "${launcher[@]}" "$panel" "$@" &
  panel_group=$!
  set +m
}

if [ "$lan" = 1 ]; then
  start_panel "$@"
else
  sim_port=${LV_SIM_PORT:-7001}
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
      ctl=$(find_exe lv4420ctl)
      gateway=$(find_exe lv4420-gateway)
      if [ -n "$ctl" ] || [ -n "$gateway" ]; then
        echo "From another terminal, while the panel is open:"
        if [ -n "$ctl" ]; then
          echo "  $(shown_path "$ctl") --device 127.0.0.1 --port $sim_port --local-port 0 status"
        fi
        if [ -n "$gateway" ]; then
          echo "  $(shown_path "$gateway") --device 127.0.0.1 --port $sim_port --local-port 0 --tsl-udp 127.0.0.1:8900"
        fi
      fi
    fi
  else
    echo "lv4420-sim is not built in this tree; starting the panel without a simulated device." >&2
  fi

  echo "Starting the panel: SCANNING looks for devices at 127.0.0.1:$sim_port."
  # A system-chosen local port: the simulator answers whichever port asked, and
  # a port 7000 taken by another program cannot make the panel deaf.
  start_panel --broadcast-address 127.0.0.1 --device-port "$sim_port" --local-port 0 "$@"
fi

status=0
wait "$panel_group" || status=$?
exit "$status"
