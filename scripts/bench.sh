#!/usr/bin/env bash
# Builds every benchmark in bench/ (Release, in build-bench/), runs each one
# and prints every figure beside its goal. Raw results: build-bench/results/
# (one Google Benchmark JSON file and one console log per program).
#
#     scripts/bench.sh
#
# Figures are read from the JSON files: a median the benchmark reports as a
# counter (median_ms, median_us), else its processor time per iteration (the
# median when it was repeated); and its other counters. A figure measured as a ratio is
# measured side by side in one program run.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${LV_BENCH_BUILD:-$ROOT/build-bench}"
RESULTS="$BUILD/results"

# Installs what is missing (Qt, Google Benchmark, ...); the Release build is
# configured here.
export LV_BUILD="$BUILD"
source "$ROOT/scripts/setup.sh" --no-build
command -v python3 >/dev/null 2>&1 || {
  echo "bench.sh needs python3 to read the results" >&2
  exit 1
}

# Configured every time, so that benchmark programs added since are known.
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release >/dev/null
targets=()
for src in "$ROOT"/bench/bench_*.cpp; do
  targets+=("$(basename "$src" .cpp)")
done
cmake --build "$BUILD" --parallel "$(nproc)" --target "${targets[@]}" -- --no-print-directory >/dev/null

rm -rf "$RESULTS"
mkdir -p "$RESULTS"
export QT_QPA_PLATFORM=offscreen
# The panel reads its language from the settings store: keep the user's apart.
XDG_CONFIG_HOME="$(mktemp -d)"
export XDG_CONFIG_HOME
trap 'rm -rf "$XDG_CONFIG_HOME"' EXIT

for t in "${targets[@]}"; do
  exe="$BUILD/bench/$t"
  [ -x "$exe" ] || continue
  echo "running $t ..."
  "$exe" --benchmark_out="$RESULTS/$t.json" --benchmark_out_format=json \
    >"$RESULTS/$t.log" 2>&1 || echo "  $t exited with an error (see $RESULTS/$t.log)"
done

python3 - "$RESULTS" <<'PY'
import glob, json, os, re, sys

results = sys.argv[1]
to_ms = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
rows = []  # (figure, measured, goal, met)

def load(name):
    path = os.path.join(results, name + ".json")
    if not os.path.exists(path):
        return None
    try:
        with open(path) as f:
            return json.load(f).get("benchmarks", [])
    except ValueError:
        return None

def pick(benchmarks):
    # One entry per benchmark: its median if repeated, else the run itself.
    out = {}
    for b in benchmarks:
        name = b.get("run_name", b["name"])
        if b.get("run_type") == "aggregate":
            if b.get("aggregate_name") == "median":
                out[name] = b
        elif name not in out:
            out[name] = b
    return out

def ms(b):
    # A median the benchmark computed itself, else its processor time per
    # iteration (steady on a busy machine, where wall time is not).
    if "median_ms" in b:
        return b["median_ms"]
    if "median_us" in b:
        return b["median_us"] / 1000.0
    return b["cpu_time"] * to_ms.get(b.get("time_unit", "ns"), 1e-6)

def add(figure, value, text, goal, limit, at_most=True):
    met = None if value is None else (value <= limit if at_most else value >= limit)
    rows.append((figure, text, goal, met))

# Start-up against a bare window, one run.
for b in pick(load("bench_startup") or []).values():
    if "time_ratio" in b:
        add("start-up wall time, panel / bare window", b["time_ratio"],
            "%.2fx (%.0f / %.0f ms)" % (b["time_ratio"], b["panel_ms"], b["bare_ms"]), "<= 3x", 3)
        if "panel_cpu_ms" in b and b["bare_cpu_ms"] > 0:
            rows.append(("start-up processor time, panel / bare window",
                         "%.2fx (%.0f / %.0f ms)" % (b["panel_cpu_ms"] / b["bare_cpu_ms"],
                                                     b["panel_cpu_ms"], b["bare_cpu_ms"]),
                         "-", None))
        add("start-up peak memory, panel / bare window", b["memory_ratio"],
            "%.2fx (%.1f / %.1f MiB)" % (b["memory_ratio"], b["panel_peak_MiB"], b["bare_peak_MiB"]),
            "<= 1.8x", 1.8)

for b in pick(load("bench_pause") or []).values():
    if "cpu_ms" in b:
        add("CPU during a one-second pause", b["cpu_ms"], "%.2f ms" % b["cpu_ms"], "<= 10 ms", 10)

# The heartbeat: the same reply again, and a day of them.
for name, b in pick(load("bench_heartbeat") or []).items():
    if "median_ms" in b:
        add("identical heartbeat reply, CPU (median)", b["median_ms"], "%.4f ms" % b["median_ms"],
            "<= 0.5 ms", 0.5)
    if "rss_growth_MiB" in b:
        add("a day of heartbeats (%d replies), resident memory growth" % b.get("replies", 0),
            b["rss_growth_MiB"], "%.2f MiB" % b["rss_growth_MiB"], "<= 1 MiB", 1)

link = pick(load("bench_link") or [])
normal = next((b for n, b in link.items() if n.startswith("BM_ReaderStatusReports")), None)
# Several kinds of hostile input; the slowest one counts.
hostile = [b for n, b in link.items() if n.startswith("BM_ReaderHostile") and "bytes_per_second" in b]
slowest = min(hostile, key=lambda b: b["bytes_per_second"]) if hostile else None
if normal and "bytes_per_second" in normal:
    mbs = normal["bytes_per_second"] / 1e6
    add("frame reader, status reports in random chunks", mbs, "%.0f MB/s" % mbs, ">= 500 MB/s",
        500, at_most=False)
if slowest:
    mbs = slowest["bytes_per_second"] / 1e6
    add("frame reader, hostile input (slowest of %d kinds)" % len(hostile), mbs,
        "%.0f MB/s (%s)" % (mbs, slowest.get("label", "?")), ">= 250 MB/s", 250, at_most=False)
    if normal and "bytes_per_second" in normal:
        ratio = normal["bytes_per_second"] / slowest["bytes_per_second"]
        add("frame reader, hostile input slower by", ratio, "%.2fx" % ratio, "<= 3x", 3)

# A stranger's flood at the panel's command port, per datagram read.
for b in pick(load("bench_flood") or []).values():
    if "burst" in b:
        per = ms(b) / b["burst"]
        add("datagram flood from a stranger, CPU per datagram", per, "%.4f ms" % per,
            "<= 0.5 ms", 0.5)

# The gateway: TSL label changes to device frames, and its cost when idle.
for name, b in pick(load("bench_gateway") or []).items():
    if "changes_per_s" in b:
        counted = b["packets_counted"] >= b["changes_sent"]
        add("gateway: TSL label changes a second, every packet counted", b["changes_per_s"],
            "%.0f/s (%d of %d counted)" % (b["changes_per_s"], b["packets_counted"], b["changes_sent"]),
            ">= 1000/s, all", 999 if counted else float("inf"), at_most=False)
        add("gateway: frames to the device in the busiest second", b["device_fps_busiest_second"],
            "%d (mean %.1f/s)" % (b["device_fps_busiest_second"], b["device_fps_mean"]), "<= 50", 50)
        add("gateway: each window's labels in order, the newest last", b["newest_last"],
            "yes (drained %.0f ms after the last)" % b["drain_ms"] if b["newest_last"] >= 1 else "no",
            "yes", 1, at_most=False)
        rows.append(("gateway: processor per label change", "%.1f us (%.2f%% of a core at 1,000/s)"
                     % (b["cpu_us_per_change"], b["gateway_cpu_pct"]), "-", None))
    if "lossless_per_s" in b:
        add("gateway: TSL datagrams a second read before any is lost (one sender)",
            b["lossless_per_s"], "%.0f/s" % b["lossless_per_s"], ">= 50000/s", 50000,
            at_most=False)
        add("gateway: deaf to TSL over UDP after a flood", b["deaf_after"],
            "yes" if b["deaf_after"] else "no", "no", 0)
    if "idle_cpu_pct" in b:
        add("gateway idle with the heartbeat, processor", b["idle_cpu_pct"],
            "%.3f%% of a core" % b["idle_cpu_pct"], "<= 1%", 1)
    if "metrics_p99_ms" in b:
        add("gateway: GET /metrics answer time, p99", b["metrics_p99_ms"],
            "%.2f ms" % b["metrics_p99_ms"], "<= 5 ms", 5)
        add("gateway idle: resident memory", b["idle_rss_MiB"], "%.1f MiB" % b["idle_rss_MiB"],
            "<= 16 MiB", 16)
    if "status_per_s" in b:
        add("gateway API: status requests a second, 16 keep-alive clients", b["status_per_s"],
            "%.0f/s" % b["status_per_s"], ">= 5,000/s", 5000, at_most=False)
        add("gateway API: status request with 400 idle and 16 slowloris connections, p99",
            b["status_p99_ms_crowded"], "%.1f ms" % b["status_p99_ms_crowded"], "<= 20 ms", 20)
        add("gateway API: command to its frame on the wire (queue empty), p99",
            b["command_to_wire_p99_ms"], "%.1f ms" % b["command_to_wire_p99_ms"], "<= 5 ms", 5)
        add("gateway API: resident memory with 1,000 connections opened",
            b["rss_MiB_1000_connections"], "%.1f MiB" % b["rss_MiB_1000_connections"],
            "<= 64 MiB", 64)

# The router servers: a route to the wire, a salvo shown, a change to 16 clients.
for b in pick(load("bench_router") or []).values():
    if "p99_ms" in b:
        add("router: Videohub route to its frame on the wire (queue empty), p99", b["p99_ms"],
            "%.2f ms" % b["p99_ms"], "<= 5 ms", 5)
    if "salvo_ms" in b:
        add("router: 16-route salvo taken and shown by a reply", b["salvo_ms"],
            "%.0f ms" % b["salvo_ms"], "<= 16 x 20 ms + an answer (370 ms)", 370)
    if "fanout_max_ms" in b:
        add("router: a route made on the device, to the last of 16 clients after its reply",
            b["fanout_max_ms"], "%.1f ms" % b["fanout_max_ms"], "<= 10 ms", 10)

# The panel's operations: goals by what the benchmark's name says it
# measures, the first pattern that matches the whole name.
panel_goals = [
    (re.compile(r"layout", re.I), 1.0),
    (re.compile(r"Painted"), 1.0),
    (re.compile(r"(again|second|repeat|same)", re.I), 2.0),
    (re.compile(r"ApplyStatusReply/0"), 4.0),
    (re.compile(r"(status|reply|apply)", re.I), 8.0),
    (re.compile(r"(click|datagram)", re.I), 1.0),
]
panel_names = {
    "BM_ApplyStatusReply/0": "status reply, background kept",
    "BM_ApplyStatusReply/1": "status reply, background switched",
    "BM_ApplySameReplyAgain": "same reply again, passed over as identical",
    "BM_ApplySameReplyAgainPainted": "same reply again applied, shown window, painting included",
    "BM_ShowLayoutMode": "showLayoutMode, median of the 36 codes",
}
for path in sorted(glob.glob(os.path.join(results, "bench_panel_*.json"))):
    for name, b in sorted(pick(load(os.path.basename(path)[:-5]) or []).items()):
        value = ms(b)
        goal = next((g for g in panel_goals if g[0].search(name)), None)
        what = panel_names.get(name.split("/iterations:")[0], name)
        if goal:
            add(what, value, "%.3f ms" % value, "<= %g ms" % goal[1], goal[1])
        else:
            rows.append((what, "%.3f ms" % value, "-", None))

# Every other benchmark, for reference.
known = {"bench_startup", "bench_pause", "bench_heartbeat", "bench_flood", "bench_gateway"}
for path in sorted(glob.glob(os.path.join(results, "*.json"))):
    prog = os.path.basename(path)[:-5]
    if prog in known or prog.startswith("bench_panel_"):
        continue
    for name, b in pick(load(prog) or []).items():
        if prog == "bench_link" and name.startswith(("BM_ReaderStatusReports", "BM_ReaderHostile")):
            continue
        rows.append(("%s %s" % (prog, name), "%.4f ms" % ms(b), "-", None))

w0 = max([len(r[0]) for r in rows] + [6])
w1 = max([len(r[1]) for r in rows] + [8])
w2 = max([len(r[2]) for r in rows] + [4])
print()
print("%-*s  %-*s  %-*s  %s" % (w0, "Figure", w1, "Measured", w2, "Goal", "Met"))
for figure, text, goal, met in rows:
    mark = "" if met is None else ("yes" if met else "NO")
    print("%-*s  %-*s  %-*s  %s" % (w0, figure, w1, text, w2, goal, mark))
PY
