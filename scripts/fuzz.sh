#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the fuzz configuration (build-fuzz/, clang, libFuzzer with ASan and
# UBSan) and runs the targets of fuzz/, each for a bounded time, several at
# once. Exits non-zero when a target finds anything (a crash, a sanitizer
# report, a failed check, a leak, a hang of more than 10 s); the input is
# kept in build-fuzz/findings/.
#
#   bash scripts/fuzz.sh [--ci] [--seeds] [SECONDS] [TARGET...]
#
#   --ci      the bounded run of scripts/test.sh: QOX_FUZZ_SECONDS (default
#             20) seconds a target
#   --seeds   writes the seed corpora of fuzz/corpus/ afresh and stops
#   SECONDS   time for each target (default 600 without --ci)
#   TARGET    pcx, font, image, ini, textfile, script, png, theme (default all)
#
# New inputs that reach new code go to build-fuzz/corpus/TARGET/, which a
# later run starts from, together with the kept seeds of fuzz/corpus/TARGET/.
# QOX_FUZZ_JOBS targets run at a time (default: QOX_JOBS, at most 4).
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
qox_install_packages || exit 1

ci=0
seeds=0
seconds=""
targets=()
for arg in "$@"; do
  case "$arg" in
    --ci) ci=1 ;;
    --seeds) seeds=1 ;;
    [0-9]*) seconds="$arg" ;;
    *) targets+=("$arg") ;;
  esac
done
[ ${#targets[@]} -gt 0 ] || targets=(pcx font image ini textfile script png theme wob)
if [ -z "$seconds" ]; then
  if [ "$ci" -eq 1 ]; then seconds="${QOX_FUZZ_SECONDS:-20}"; else seconds=600; fi
fi
jobs="${QOX_FUZZ_JOBS:-$QOX_JOBS}"
[ "$jobs" -le 4 ] || jobs=4
[ "$jobs" -ge 1 ] || jobs=1

qox_build fuzz || { echo "FAILED fuzz: build failed" >&2; exit 1; }
dir="$(qox_build_dir fuzz)"

if [ "$seeds" -eq 1 ]; then
  rm -rf "$QOX_ROOT/fuzz/corpus"
  "$dir/fuzz/fuzz_make_seeds" "$QOX_ROOT/fuzz/corpus" || exit 1
  qox_log "seeds written to fuzz/corpus/"
  exit 0
fi

mkdir -p "$dir/findings" "$dir/logs"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# One target: its log in build-fuzz/logs/TARGET.log; the exit code is the
# fuzzer's (0: nothing found).
run_target() {
  local t="$1"
  mkdir -p "$dir/corpus/$t"
  "$dir/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$dir/findings/$t-" \
    "$dir/corpus/$t" "$QOX_ROOT/fuzz/corpus/$t" >"$dir/logs/$t.log" 2>&1
}

qox_log "fuzzing ${targets[*]}: $seconds s each, $jobs at a time"
declare -A pids=()
for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
  run_target "$t" &
  pids[$t]=$!
done

failed=()
for t in "${targets[@]}"; do
  wait "${pids[$t]}"
  rc=$?
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/logs/$t.log" | tail -n 1)"
  if [ "$rc" -eq 0 ]; then
    qox_log "fuzz $t: ${runs:-?} executions, nothing found"
  else
    failed+=("$t")
    qox_log "fuzz $t: FOUND something after ${runs:-?} executions (exit code $rc); log: $dir/logs/$t.log"
    grep -E 'ERROR|SUMMARY|fuzz check failed|Test unit written|deadly signal|runtime error' "$dir/logs/$t.log" | head -n 20 >&2
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED fuzz: ${failed[*]} (inputs in $dir/findings/)" >&2
  exit 1
fi
qox_log "fuzz: ${#targets[@]} targets, nothing found"
