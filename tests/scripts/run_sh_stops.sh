#!/usr/bin/env bash
# run.sh without a display, interrupted three ways (Ctrl-C, that is INT to its
# process group; TERM; HUP), leaves no process behind: not the panel, not its
# Xvfb, not the simulator. Ctrl-C once more with the panel drawing off screen,
# without an Xvfb whose end would take the panel along. Each time, the
# controller command line run.sh prints reaches its simulator as printed.
#
#   run_sh_stops.sh SOURCE_DIR BUILD_DIR
#
# Uses the existing build (LV_SKIP_SETUP=1). Runs in a private network
# namespace with only loopback where one can be made.
set -euo pipefail
root=$1
build=$2

if [ -z "${LV_IN_PRIVATE_NET:-}" ] && unshare -rn true 2>/dev/null; then
  LV_IN_PRIVATE_NET=1 exec unshare -rn "$0" "$@"
fi
# A new namespace's loopback starts down.
if [ -n "${LV_IN_PRIVATE_NET:-}" ]; then
  ip link set lo up
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Waits up to $2 tenths of a second for the command in $1 to succeed.
wait_for() {
  local i
  for ((i = 0; i < $2; i++)); do
    eval "$1" && return 0
    sleep 0.1
  done
  return 1
}

failures=0
sim_port=$((20000 + $$ % 20000))
for run in INT-to-group:xvfb TERM:xvfb HUP:xvfb INT-to-group:offscreen; do
  way=${run%%:*}
  platform=${run#*:}
  pidfile=$work/pid.$way.$platform
  log=$work/log.$way.$platform
  extra=()
  if [ "$platform" = offscreen ]; then
    extra=(QT_QPA_PLATFORM=offscreen)
  fi
  # A session of its own (its pid is the session and process group), no
  # display. Started with job control so that it does not ignore INT, as a
  # command typed at a terminal does not.
  set -m
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM LV_SKIP_SETUP=1 LV_BUILD="$build" \
    "${extra[@]}" \
    LV_SIM_PORT=$sim_port \
    setsid bash -c 'echo $$ >"$0"; exec "$1/run.sh"' "$pidfile" "$root" >"$log" 2>&1 </dev/null &
  set +m
  wait_for '[ -s "$pidfile" ]' 50
  sid=$(cat "$pidfile")

  if ! wait_for 'pgrep -s "$sid" -x lv4420-panel >/dev/null' 300; then
    echo "FAIL ($run): the panel did not start"
    cat "$log"
    failures=$((failures + 1))
  else
    # The printed line names the simulator's port and works as pasted.
    ctl_line=$(grep -m 1 -- "lv4420ctl --device 127.0.0.1 --port $sim_port --local-port 0 status" "$log" || true)
    if [ -z "$ctl_line" ]; then
      echo "FAIL ($run): no controller command line for port $sim_port"
      cat "$log"
      failures=$((failures + 1))
    # A simulator still starting on a loaded machine answers a moment later:
    # the line is tried a few times (each waits 2 s for its answer).
    elif ! wait_for 'bash -c "$ctl_line" >"$work/status" 2>&1 && grep -q "\"name\": \"QUAD SPLIT\"" "$work/status"' 5; then
      echo "FAIL ($run): the printed command did not read the simulator: $ctl_line"
      cat "$work/status"
      failures=$((failures + 1))
    fi
    case $way in
      INT-to-group) kill -INT -- "-$sid" ;;
      TERM) kill -TERM "$sid" ;;
      HUP) kill -HUP "$sid" ;;
    esac
    if ! wait_for '! kill -0 "$sid" 2>/dev/null' 150; then
      echo "FAIL ($run): run.sh did not end"
      failures=$((failures + 1))
    else
      # What run.sh stopped may still be ending (a sanitized build checks for
      # leaks on its way out, slowly on a loaded machine): only what is still
      # there after 20 s is left behind. A slow end is named in the log.
      ending=$(ps -o pid,pgid,sid,args -s "$sid" 2>/dev/null | tail -n +2 || true)
      if ! wait_for '! pgrep -s "$sid" >/dev/null' 200; then
        echo "FAIL ($run): processes left behind:"
        ps -o pid,pgid,sid,args -s "$sid" || true
        failures=$((failures + 1))
      else
        echo "ok ($run): run.sh and everything it started ended"
        [ -z "$ending" ] || printf 'note (%s): still ending as run.sh ended:\n%s\n' "$run" "$ending"
      fi
    fi
  fi
  # Whatever this test started and is still there goes now.
  pgrep -s "$sid" | xargs -r kill -KILL 2>/dev/null || true
  wait 2>/dev/null || true
done
exit "$failures"
