#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the optimised configuration, runs every benchmark program in
# build/bench, merges their results into bench/results.json and prints each
# benchmark's same-run ratios.
#
#   bash scripts/bench.sh [--web] [benchmark arguments...]   e.g. --benchmark_filter=Window
#
# --web also builds the browser build and runs its latency benchmark in
# headless Chromium (bench/web_bench.mjs): the same actions as the native
# latency_bench, each reported beside it as vs_native (native time / browser
# time: 1 is as fast as native, 0.5 half as fast), and the page's load over an
# emulated slow network (PageLoad/cold, PageLoad/warm: first frame against
# its goal).
set -euo pipefail

web=0
if [ "${1:-}" = "--web" ]; then
  web=1
  shift
fi

source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
qox_install_packages
qox_build release
if [ "$web" = 1 ]; then
  source "$QOX_ROOT/scripts/web.sh"
  qox_web_install
  qox_web_build
  qox_web_driver
fi

bench_dir="$(qox_build_dir release)/bench"
results="$QOX_ROOT/bench/results.json"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

shopt -s nullglob
programs=("$bench_dir"/*_bench)
if [ ${#programs[@]} -eq 0 ]; then
  echo "error: no benchmark programs in $bench_dir" >&2
  exit 1
fi

for program in "${programs[@]}"; do
  name="$(basename "$program")"
  qox_log "running $name"
  "$program" --benchmark_out="$work/$name.json" --benchmark_out_format=json "$@"
done

if [ "$web" = 1 ]; then
  qox_log "running the latency benchmark in headless Chromium"
  QOX_CHROMIUM="$(command -v chromium)" node "$QOX_ROOT/bench/web_bench.mjs" "$QOX_WEB_DIR" "$work/browser.web"
fi

python3 - "$results" "$work"/*.json $([ "$web" = 1 ] && echo "$work/browser.web" "$work/browser.load") <<'EOF'
import json
import sys

out_path, inputs = sys.argv[1], sys.argv[2:]
web_inputs = [p for p in inputs if p.endswith(".web")]
load_inputs = [p for p in inputs if p.endswith(".load")]
inputs = [p for p in inputs if not p.endswith((".web", ".load"))]
merged = {"context": None, "benchmarks": []}
for path in inputs:
    with open(path) as f:
        text = f.read()
    if not text.strip():
        continue  # a program whose benchmarks the filter left out
    data = json.loads(text)
    program = path.rsplit("/", 1)[-1].removesuffix(".json")
    if merged["context"] is None:
        merged["context"] = data.get("context", {})
    for b in data.get("benchmarks", []):
        b["program"] = program
        merged["benchmarks"].append(b)
# The browser's figures beside the native ones of the same name, from this
# same run: vs_native = native time / browser time.
native = {b["name"].replace("/manual_time", ""): b for b in merged["benchmarks"]
          if b.get("program") == "latency_bench" and b.get("run_type", "iteration") == "iteration"}
for path in web_inputs:
    with open(path) as f:
        for w in json.load(f):
            entry = {"name": w["name"] + "/browser", "program": "latency_web", "run_type": "iteration",
                     "iterations": w["iterations"], "op_ns": w["op_ns"], "limit_ns": w["limit_ns"],
                     "vs_limit": w["vs_limit"], "ms": w["ms"]}
            if not w["ran"]:
                entry["error_occurred"] = True
                entry["error_message"] = "the scripted input was not taken as expected"
            n = native.get(w["name"])
            if n and n.get("op_ns") and w["op_ns"] > 0:
                entry["vs_native"] = n["op_ns"] / w["op_ns"]
            merged["benchmarks"].append(entry)
# The page's loads over an emulated slow network: vs_goal = goal / time
# (1 or more: within the goal).
for path in load_inputs:
    with open(path) as f:
        for w in json.load(f):
            merged["benchmarks"].append({"name": w["name"] + "/browser", "program": "web_load", "run_type": "iteration",
                                         "iterations": 1, "ms": w["ms"], "goal_ms": w["goal_ms"],
                                         "vs_goal": w["vs_goal"], "requests": w["requests"], "bytes": w["bytes"]})
with open(out_path, "w") as f:
    json.dump(merged, f, indent=2)
    f.write("\n")

def ratio(b, key):
    v = b.get(key)
    return f"{v:10.4g}" if isinstance(v, (int, float)) else f"{'-':>10}"

def name(b):
    return b["name"].replace("/manual_time", "")

rows = [b for b in merged["benchmarks"] if b.get("run_type", "iteration") == "iteration"
        or b.get("aggregate_name") == "median"]
width = max([len(name(b)) for b in rows] + [9])
web = any("vs_native" in b for b in rows)
print()
print(f"{'benchmark':<{width}}  {'vs_limit':>10}  {'vs_peer':>10}" + (f"  {'vs_native':>10}" if web else ""))
for b in rows:
    if "vs_goal" in b:
        print(f"{name(b):<{width}}  {b['ms']:8.0f} ms, goal {b['goal_ms']} ms (vs_goal {b['vs_goal']:.3g}), "
              f"{b['requests']} requests, {b['bytes']} bytes")
        continue
    print(f"{name(b):<{width}}  {ratio(b, 'vs_limit')}  {ratio(b, 'vs_peer')}" + (f"  {ratio(b, 'vs_native')}" if web else ""))
print()
print(f"results: {out_path}")
EOF
