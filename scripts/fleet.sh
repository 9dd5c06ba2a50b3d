#!/usr/bin/env bash
# A facility in miniature: N simulated devices and N gateways started from
# settings files, scraped by a real Prometheus (Debian's) with the shipped
# alert rules, all inside a private network namespace with only loopback.
# After a minute of scraping, 5 devices stop answering (SIGSTOP): exactly
# their 5 "device offline" alerts must fire, then clear once they resume.
#
#     scripts/fleet.sh [N]        (default 50; at least 5)
#
# Prints a table: targets up, scrape time p99, memory and idle processor of
# a gateway, the time the alerts took to fire and to clear. Exits non-zero
# when a check fails. Uses the programs of build/ (LV_BUILD=DIR for others).
set -euo pipefail

N=${1:-50}
# How long all run before devices are stopped (LV_FLEET_SCRAPE_S; a minute).
SCRAPE_S=${LV_FLEET_SCRAPE_S:-60}
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${LV_BUILD:-$ROOT/build}"
SIM="$BUILD/tools/sim/lv4420-sim"
GATEWAY="$BUILD/tools/gateway/lv4420-gateway"
for p in "$SIM" "$GATEWAY"; do
  [ -x "$p" ] || { echo "fleet.sh: $p is missing; build first (./test.sh or cmake --build build)" >&2; exit 2; }
done
# A missing tool skips the check (77, as CTest knows it).
for c in prometheus curl python3 unshare ip; do
  command -v "$c" >/dev/null 2>&1 || { echo "fleet.sh: needs $c (apt-get install prometheus curl python3 util-linux iproute2)" >&2; exit 77; }
done
[ "$N" -ge 5 ] || { echo "fleet.sh: N must be at least 5" >&2; exit 2; }

# Everything below runs again inside a namespace of its own: loopback only,
# nothing reaches the host's network.
if [ -z "${LV_FLEET_INSIDE:-}" ]; then
  exec env LV_FLEET_INSIDE=1 LV_FLEET_SCRAPE_S="$SCRAPE_S" unshare -rn bash "${BASH_SOURCE[0]}" "$N"
fi
ip link set lo up

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -CONT "$p" 2>/dev/null || true; kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Devices on 7001.., gateways' API on 18001.., metrics on 19001...
sims=()
targets=""
for i in $(seq 1 "$N"); do
  "$SIM" --bind 127.0.0.1 --port $((7000 + i)) --name "DEV $i" >/dev/null 2>&1 &
  sims+=($!)
  pids+=($!)
  cat >"$work/gw$i.conf" <<EOF
# device $i of the fleet
device = 127.0.0.1
port = $((7000 + i))
local-port = 0
http = 127.0.0.1:$((18000 + i))
metrics = 127.0.0.1:$((19000 + i))
tsl-udp = 127.0.0.1:$((20000 + i))
state-file = $work/gw$i.state
EOF
  "$GATEWAY" --config "$work/gw$i.conf" >"$work/gw$i.log" 2>&1 &
  pids+=($!)
  targets+="\"127.0.0.1:$((19000 + i))\","
done
gateway_pid1=${pids[1]}

# Prometheus: every gateway, the shipped rules, a quick scrape so that a
# minute holds a few samples.
cat >"$work/prometheus.yml" <<EOF
global:
  scrape_interval: 5s
  evaluation_interval: 5s
rule_files: ["$ROOT/packaging/monitoring/lv4420-alerts.yml"]
scrape_configs:
  - job_name: lv4420-gateway
    static_configs:
      - targets: [${targets%,}]
EOF
prometheus --config.file="$work/prometheus.yml" --storage.tsdb.path="$work/tsdb" \
  --web.listen-address=127.0.0.1:9090 --log.level=error >"$work/prometheus.log" 2>&1 &
pids+=($!)

query() { # PromQL -> the JSON answer
  curl -s --max-time 5 --get --data-urlencode "query=$1" http://127.0.0.1:9090/api/v1/query
}
value() { # PromQL -> the first sample's value, or "none"
  query "$1" | python3 -c '
import json, sys
try:
    r = json.load(sys.stdin)["data"]["result"]
    print(r[0]["value"][1] if r else "none")
except ValueError:
    print("none")  # Prometheus is still starting'
}
firing() { # the devices whose "offline" alert fires, sorted, one line
  curl -s --max-time 5 http://127.0.0.1:9090/api/v1/alerts | python3 -c '
import json, sys
try:
    alerts = json.load(sys.stdin)["data"]["alerts"]
except ValueError:
    alerts = []
print("|".join(sorted(a["labels"].get("device", "") for a in alerts
                      if a["labels"]["alertname"] == "LV4420DeviceOffline" and a["state"] == "firing")))'
}
wait_for() { # SECONDS COMMAND... : until the command succeeds; the seconds it took, or fails
  local limit=$1 start=$SECONDS
  shift
  until "$@"; do
    [ $((SECONDS - start)) -lt "$limit" ] || return 1
    sleep 1
  done
  echo $((SECONDS - start))
}

failed=0
check() { echo "FAIL: $*"; failed=1; }

echo "fleet: $N devices and gateways, Prometheus scraping every 5 s; $SCRAPE_S s of scraping ..."
all_up() { [ "$(value 'count(up{job="lv4420-gateway"} == 1)')" = "$N" ]; }
wait_for 60 all_up >/dev/null || check "not every target is up: $(value 'count(up == 1)') of $N"
online() { [ "$(value 'count(lv4420_gateway_link_state{state="online"} == 1)')" = "$N" ]; }
wait_for 60 online >/dev/null || check "not every device is online"
cpu_ticks() { awk '{print $14 + $15}' "/proc/$gateway_pid1/stat"; }
t0=$(cpu_ticks)
sleep "$SCRAPE_S"
idle_cpu=$(python3 -c "print('%.3f' % (100.0 * ($(cpu_ticks) - $t0) / $(getconf CLK_TCK) / $SCRAPE_S))")
rss=$(awk '/VmRSS/ {printf "%.1f", $2 / 1024}' "/proc/$gateway_pid1/status")
up=$(value 'count(up{job="lv4420-gateway"} == 1)')
scrape_p99=$(value "max(quantile_over_time(0.99, scrape_duration_seconds{job=\"lv4420-gateway\"}[${SCRAPE_S}s])) * 1000")
scrape_p99=$(python3 -c "print('%.1f' % float('$scrape_p99'))" 2>/dev/null || echo "$scrape_p99")

# Five devices stop answering: their alerts, and no others.
stopped=()
names=()
for i in 1 2 3 4 5; do
  idx=$((i * N / 5 - 1))
  kill -STOP "${sims[$idx]}"
  stopped+=("${sims[$idx]}")
  names+=("DEV $((idx + 1))")
done
expected=$(printf '%s\n' "${names[@]}" | LC_ALL=C sort | paste -sd'|')
five_fire() { [ "$(firing)" = "$expected" ]; }
if ! fire_s=$(wait_for 90 five_fire); then
  check "after 90 s the offline alerts were '$(firing)', not '$expected'"
  fire_s="> 90"
fi
for p in "${stopped[@]}"; do kill -CONT "$p"; done
none_fire() { [ -z "$(firing)" ]; }
if ! clear_s=$(wait_for 90 none_fire); then
  check "after 90 s the offline alerts were still '$(firing)'"
  clear_s="> 90"
fi

printf '\n%-52s %-14s %s\n' "Figure" "Measured" "Goal"
printf '%-52s %-14s %s\n' "targets up" "$up/$N" "$N/$N"
printf '%-52s %-14s %s\n' "scrape time p99, the slowest target (ms)" "$scrape_p99" "-"
printf '%-52s %-14s %s\n' "resident memory of one idle gateway (MiB)" "$rss" "<= 16"
printf '%-52s %-14s %s\n' "idle processor of one gateway (% of a core)" "$idle_cpu" "<= 0.1"
printf '%-52s %-14s %s\n' "5 devices stopped: their alerts firing after (s)" "$fire_s" "<= 45"
printf '%-52s %-14s %s\n' "resumed: alerts cleared after (s)" "$clear_s" "-"
[ "$up" = "$N" ] || check "targets up: $up of $N"
exit $failed
