#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the release and the sanitizer configuration and runs every test in
# both with ctest, then the fuzz step: every target of fuzz/ for a bounded
# time (scripts/fuzz.sh --ci, about a minute), then the browser build's tests
# in headless Chromium (scripts/test-web.sh). Exits non-zero when a build or
# a test fails or a fuzz target finds anything.
#
#   bash scripts/test.sh [ctest arguments...]     e.g. -R Heap
#
# QOX_FUZZ_SECONDS=N gives each fuzz target N seconds (default 20);
# QOX_FUZZ_SECONDS=0 leaves the fuzz step out.
# QOX_WERROR=ON turns warnings into errors; QOX_JOBS=N limits the build and
# ctest parallelism (default: nproc); QOX_SKIP_PACKAGES=1 installs no
# packages (see setup.sh); QOX_SKIP_WEB=1 leaves the browser tests out.
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
qox_install_packages || exit 1

# For the sanitizer build; the release build does not read them.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

summaries=()
failures=()
total_passed=0
total_failed=0

run_config() {
  local config="$1"
  shift
  if ! qox_build "$config"; then
    failures+=("$config: build failed")
    summaries+=("$config: build failed, no tests run")
    return
  fi
  local dir log rc
  dir="$(qox_build_dir "$config")"
  log="$(mktemp)"
  qox_log "testing $config"
  (cd "$dir" && ctest --output-on-failure --no-tests=error --timeout 600 -j "$QOX_JOBS" "$@") 2>&1 | tee "$log"
  rc=${PIPESTATUS[0]}
  # "100% tests passed, 0 tests failed out of 42"
  local line
  line="$(grep -E '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)"
  rm -f "$log"
  if [ -n "$line" ]; then
    local failed total
    failed="$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")"
    total="$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<<"$line")"
    total_passed=$((total_passed + total - failed))
    total_failed=$((total_failed + failed))
    summaries+=("$config: $line")
  else
    summaries+=("$config: ctest gave no summary (exit code $rc)")
  fi
  if [ "$rc" -ne 0 ]; then
    failures+=("$config: ctest exit code $rc")
  fi
}

run_fuzz() {
  if [ "${QOX_FUZZ_SECONDS:-20}" = "0" ]; then
    summaries+=("fuzz: left out (QOX_FUZZ_SECONDS=0)")
    return
  fi
  local log
  log="$(mktemp)"
  bash "$QOX_ROOT/scripts/fuzz.sh" --ci 2>&1 | tee "$log"
  local rc=${PIPESTATUS[0]}
  if [ "$rc" -eq 0 ]; then
    summaries+=("fuzz: $(grep -o '[0-9]* targets, nothing found' "$log" | tail -n 1)")
  else
    summaries+=("fuzz: a target found something or the build failed (see above)")
    failures+=("fuzz: exit code $rc")
  fi
  rm -f "$log"
}

# The browser build's tests (scripts/test-web.sh), after the native ones;
# QOX_SKIP_WEB=1 leaves them out. ctest arguments do not apply to them.
run_web() {
  local log rc
  log="$(mktemp)"
  qox_log "testing the browser build"
  bash "$QOX_ROOT/scripts/test-web.sh" 2>&1 | tee "$log"
  rc=${PIPESTATUS[0]}
  # node's TAP report closes with "# pass N" and "# fail N".
  local passed failed
  passed="$(grep -aE '^[^ ]+ pass [0-9]+$' "$log" | tail -n 1 | grep -oE '[0-9]+$')"
  failed="$(grep -aE '^[^ ]+ fail [0-9]+$' "$log" | tail -n 1 | grep -oE '[0-9]+$')"
  rm -f "$log"
  if [ -n "$passed" ] && [ -n "$failed" ]; then
    total_passed=$((total_passed + passed))
    total_failed=$((total_failed + failed))
    summaries+=("web: $passed passed, $failed failed")
  else
    summaries+=("web: no test summary (exit code $rc)")
  fi
  if [ "$rc" -ne 0 ]; then
    failures+=("web: exit code $rc")
  fi
}

run_config release "$@"
run_config sanitize "$@"
run_fuzz
if [ "${QOX_SKIP_WEB:-0}" != 1 ]; then
  run_web
fi

echo
for s in "${summaries[@]}"; do
  qox_log "$s"
done
if [ ${#failures[@]} -gt 0 ]; then
  for f in "${failures[@]}"; do
    echo "FAILED $f" >&2
  done
  echo "tests: $total_passed passed, $total_failed failed"
  exit 1
fi
echo "tests: $total_passed passed, $total_failed failed"
