#!/usr/bin/env bash
# Builds the optimised configuration, runs every benchmark program in
# build/bench, merges their results into bench/results.json and prints each
# benchmark's same-run ratios.
#
#   bash scripts/bench.sh [benchmark arguments...]   e.g. --benchmark_filter=Window
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
qox_install_packages
qox_build release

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

python3 - "$results" "$work"/*.json <<'EOF'
import json
import sys

out_path, inputs = sys.argv[1], sys.argv[2:]
merged = {"context": None, "benchmarks": []}
for path in inputs:
    with open(path) as f:
        data = json.load(f)
    program = path.rsplit("/", 1)[-1].removesuffix(".json")
    if merged["context"] is None:
        merged["context"] = data.get("context", {})
    for b in data.get("benchmarks", []):
        b["program"] = program
        merged["benchmarks"].append(b)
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
print()
print(f"{'benchmark':<{width}}  {'vs_limit':>10}  {'vs_peer':>10}")
for b in rows:
    print(f"{name(b):<{width}}  {ratio(b, 'vs_limit')}  {ratio(b, 'vs_peer')}")
print()
print(f"results: {out_path}")
EOF
