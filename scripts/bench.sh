#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the optimised configuration, runs every benchmark program in
# build/bench, merges their results into bench/results.json and prints each
# benchmark's same-run ratios.
#
#   bash scripts/bench.sh [--web] [benchmark arguments...]   e.g. --benchmark_filter=Window
#   bash scripts/bench.sh --against REV [--rounds N] [benchmark arguments...]
#
# --web also builds the browser build and runs its latency benchmark in
# headless Chromium (bench/web_bench.mjs): the same actions as the native
# latency_bench, each reported beside it as vs_native (native time / browser
# time: 1 is as fast as native, 0.5 half as fast), and the page's load over an
# emulated slow network (PageLoad/cold, PageLoad/warm: first frame against
# its goal).
#
# --against REV compares this tree with an older one on this machine: it
# builds REV (a commit, branch or tag) in a temporary worktree, removed
# afterwards, runs both builds' programs in turns (REV's first in odd
# rounds, this tree's first in even ones), N rounds (default 2), and prints
# each benchmark's time against REV's: this tree's best op time over REV's
# best (below 1: faster than REV). bench/results.json gets this tree's best
# round of each benchmark, with that ratio as vs_rev. QOX_BENCH_CPUS=LIST
# (taskset's form, e.g. 4-7) pins both builds' programs to those CPUs.
set -euo pipefail

web=0 against="" rounds=2
while [ $# -gt 0 ]; do
  case "$1" in
    --web) web=1; shift ;;
    --against) against="${2:?--against needs a revision}"; shift 2 ;;
    --rounds) rounds="${2:?--rounds needs a count}"; shift 2 ;;
    *) break ;;
  esac
done
if [ -n "$against" ] && [ "$web" = 1 ]; then
  echo "error: --web and --against do not go together" >&2
  exit 2
fi
if ! [[ "$rounds" =~ ^[1-9][0-9]*$ ]]; then
  echo "error: --rounds takes a count of 1 or more, not '$rounds'" >&2
  exit 2
fi

source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
if [ -n "$against" ]; then
  against_commit="$(git -C "$QOX_ROOT" rev-parse --verify --quiet "$against^{commit}")" || {
    echo "error: '$against' names no commit of this repository" >&2
    exit 2
  }
fi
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

if [ -n "$against" ]; then
  # REV as the release configuration builds it, without its tests.
  rev_tree="$work/rev"
  trap 'git -C "$QOX_ROOT" worktree remove --force "$rev_tree" 2>/dev/null || true
        git -C "$QOX_ROOT" worktree prune; rm -rf "$work"' EXIT
  qox_log "building $against ($against_commit) in a temporary worktree"
  git -C "$QOX_ROOT" worktree add --detach --quiet "$rev_tree" "$against_commit"
  cmake -S "$rev_tree" -B "$rev_tree/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQOX_SANITIZE=OFF \
    -DQOX_BUILD_BENCH=ON -DQOX_BUILD_TESTS=OFF -DQOX_WERROR=OFF >/dev/null
  cmake --build "$rev_tree/build" -j "$QOX_JOBS"
  pin=()
  [ -z "${QOX_BENCH_CPUS:-}" ] || pin=(taskset -c "$QOX_BENCH_CPUS")
  for round in $(seq "$rounds"); do
    for program in "${programs[@]}"; do
      name="$(basename "$program")"
      sides=(rev today)
      [ $((round % 2)) = 1 ] || sides=(today rev)
      for side in "${sides[@]}"; do
        run="$program"
        [ "$side" = today ] || run="$rev_tree/build/bench/$name"
        [ -x "$run" ] || continue  # a program REV does not have
        qox_log "round $round of $rounds: $name ($([ "$side" = today ] && echo "this tree" || echo "$against"))"
        # Only the results count here; a program's own report shows when it fails.
        if ! "${pin[@]}" "$run" --benchmark_out="$work/$side.$round.$name.json" --benchmark_out_format=json \
             "$@" >"$work/report" 2>&1; then
          cat "$work/report" >&2
          exit 1
        fi
      done
    done
  done
  python3 - "$results" "$against" "$work"/*.json <<'EOF'
import json
import sys

out_path, rev_name, inputs = sys.argv[1], sys.argv[2], sys.argv[3:]
unit_ns = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}
# Each benchmark's best op time on either side (the time Google Benchmark
# reports is the op's own), and this tree's entry of its best round.
best = {"today": {}, "rev": {}}
entries, failed, context = {}, set(), None
for path in inputs:
    with open(path) as f:
        text = f.read()
    if not text.strip():
        continue  # a program whose benchmarks the filter left out
    side, _, program = path.rsplit("/", 1)[-1].removesuffix(".json").split(".", 2)
    data = json.loads(text)
    if side == "today" and context is None:
        context = data.get("context", {})
    for b in data.get("benchmarks", []):
        if b.get("run_type", "iteration") != "iteration":
            continue
        key = (program, b["name"].replace("/manual_time", ""))
        if b.get("error_occurred"):
            failed.add(key)
            continue
        t = b["real_time"] * unit_ns[b.get("time_unit", "ns")]
        if t < best[side].get(key, float("inf")):
            best[side][key] = t
            if side == "today":
                b["program"] = program
                entries[key] = b

keys = sorted(set(best["today"]) | set(best["rev"]) | failed)
ratios = {k: best["today"][k] / best["rev"][k] for k in keys
          if k not in failed and k in best["today"] and k in best["rev"] and best["rev"][k] > 0}
for k, r in ratios.items():
    entries[k]["vs_rev"] = r
with open(out_path, "w") as f:
    json.dump({"context": context, "against": rev_name, "benchmarks": [entries[k] for k in keys if k in entries]},
              f, indent=2)
    f.write("\n")

def shown(b, key):
    v = b.get(key) if b else None
    return f"{v:10.4g}" if isinstance(v, (int, float)) else f"{'-':>10}"

width = max([len(k[1]) for k in keys] + [9])
print()
print(f"{'benchmark':<{width}}  {'time':>10}  {'vs_limit':>10}  {'vs_peer':>10}")
for k in keys:
    if k in failed:
        ratio = f"{'error':>10}"
    elif k in ratios:
        ratio = f"{ratios[k]:10.3f}"
    else:
        ratio = f"{'new' if k in best['today'] else 'gone':>10}"
    print(f"{k[1]:<{width}}  {ratio}  {shown(entries.get(k), 'vs_limit')}  {shown(entries.get(k), 'vs_peer')}")
print()
print(f"time: this tree's best op time / {rev_name}'s, of the same run (below 1: faster)")
if ratios:
    worst = max(ratios, key=ratios.get)
    over = sum(r > 1 for r in ratios.values())
    print(f"{len(ratios)} compared, {over} above 1.0, {sum(r > 1.05 for r in ratios.values())} above 1.05; "
          f"slowest {worst[1]} at {ratios[worst]:.3f}")
print(f"results: {out_path}")
EOF
  exit 0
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
