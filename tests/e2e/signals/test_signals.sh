#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A program ended by a signal, end to end: the signal test program (see
# signal_program.cpp) on the headless backend, or on the desktop one under
# Xvfb, gets SIGTERM, SIGINT, SIGHUP or SIGQUIT while it polls (the exit chain runs,
# exit code 128 + signal, the QOX_WAV file complete) or after it stopped
# polling (ended hard within the grace second, its handlers not run, the
# temporary recording still valid up to its last tone change).
#
#   test_signals.sh headless|desktop PROGRAM WITH_XVFB SDL_BUILT
#
# Exit 0 when it passes, 1 when it fails, 77 (skipped) for the desktop
# without SDL or Xvfb. Every wait is bounded.
set -uo pipefail
backend="$1" program="$2" with_xvfb="$3" sdl_built="${4:-OFF}"

skip() { echo "SKIPPED: $*"; exit 77; }
work="$(mktemp -d "${TMPDIR:-/tmp}/qox-signals.XXXXXX")" || exit 1
failures=0
pid=""
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  [ "$backend" = desktop ] && qox_xvfb_stop
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL  $*"; failures=$((failures + 1)); }
ok() { echo "ok    $*"; }

if [ "$backend" = desktop ]; then
  case "$sdl_built" in ON | on | TRUE | true | 1) ;; *) skip "this build has no desktop backend" ;; esac
  [ -x /usr/bin/Xvfb ] || skip "Xvfb is missing (Debian package xvfb)"
  # shellcheck source=../../../scripts/with-xvfb.sh
  source "$with_xvfb"
  export QOX_XVFB_SCREEN=1280x1024x24
  qox_xvfb_start || { echo "FAILED: no virtual display"; exit 1; }
  # In a sanitizer build, leaks of the system libraries under SDL are not
  # reported; ours still are.
  here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
  lsan_options="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/../desktop/lsan.supp"
  run_env=(env -u WAYLAND_DISPLAY -u QOX_SCRIPT -u QOX_WAV QOX_BACKEND=sdl SDL_AUDIODRIVER=dummy
    LSAN_OPTIONS="$lsan_options")
else
  # Polls forever: a sleep of an hour.
  echo "sleep 3600000" >"$work/forever.qs"
  run_env=(env -u DISPLAY -u WAYLAND_DISPLAY QOX_BACKEND=headless QOX_SCRIPT="$work/forever.qs")
fi

# True when FILE is a whole PCM WAV file whose sizes match its length and
# that holds at least MIN_SECONDS of sound.
wav_valid() {
  python3 - "$1" "$2" <<'PY'
import os, struct, sys, wave
path, least = sys.argv[1], float(sys.argv[2])
data = open(path, "rb").read()
riff, = struct.unpack_from("<I", data, 4)
size, = struct.unpack_from("<I", data, 40)
assert riff == len(data) - 8 and size == len(data) - 44, (riff, size, len(data))
w = wave.open(path)
frames = w.readframes(w.getnframes())
assert w.getnframes() / w.getframerate() >= least, w.getnframes()
assert any(frames[i] or frames[i + 1] for i in range(0, len(frames), 2)), "silent"
PY
}

# Starts the program (MODE poll, key or stall) and waits for its "ready".
start() {
  local mode="$1" name="$2" i
  (cd "$work" && exec "${run_env[@]}" ${wav:+QOX_WAV="$work/$name.wav"} "$program" "$mode" \
    >"$work/$name.out" 2>"$work/$name.err") &
  pid=$!
  for i in $(seq 1 200); do
    grep -q ready "$work/$name.out" 2>/dev/null && return 0
    sleep 0.05
  done
  return 1
}

# Sends SIGNAL and waits (at most 5 s) for the end; sets rc and took (ms).
signal_and_wait() {
  local sig="$1" t0 i
  sleep 0.3
  t0=$(date +%s%N)
  kill -"$sig" "$pid"
  for i in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  kill -KILL "$pid" 2>/dev/null
  wait "$pid"
  rc=$?
  pid=""
  took=$((($(date +%s%N) - t0) / 1000000))
}

wav=""
[ "$backend" = headless ] && wav=1

# A program that polls: its exit chain, 128 + signal; SIGQUIT too, with no
# core file left (core files allowed here, so that one would show).
ulimit -c unlimited 2>/dev/null || true
for case in TERM:143 INT:130 HUP:129 QUIT:131; do
  sig="${case%%:*}" want="${case##*:}"
  name="poll-$sig"
  if ! start poll "$name"; then fail "$name: never ready: $(cat "$work/$name.err")"; continue; fi
  signal_and_wait "$sig"
  [ "$rc" -eq "$want" ] && ok "$name: exit $rc" || fail "$name: exit $rc, expected $want: $(cat "$work/$name.err")"
  grep -qx "exit handler ran: text mode" "$work/$name.out" && ok "$name: exit handler ran, text mode" ||
    fail "$name: the exit handler did not run: $(cat "$work/$name.out")"
  if [ -n "$wav" ]; then
    # The tone sounded 0.3 s at least, and finish() wrote it to the end.
    err="$(wav_valid "$work/$name.wav" 0.3 2>&1)" && ok "$name: WAV file complete" || fail "$name: WAV: $err"
  fi
  ls "$work" | grep -qi '^core' && fail "$name: a core file was written" || ok "$name: no core file"
done

# A program blocked on a key acts on the signal as it waits.
name="key-TERM"
if start key "$name"; then
  signal_and_wait TERM
  [ "$rc" -eq 143 ] && [ "$took" -lt 900 ] && ok "$name: exit $rc after ${took} ms" ||
    fail "$name: exit $rc after ${took} ms, expected 143 before the grace second"
  grep -qx "exit handler ran: text mode" "$work/$name.out" && ok "$name: exit handler ran" ||
    fail "$name: the exit handler did not run: $(cat "$work/$name.out")"
else
  fail "$name: never ready: $(cat "$work/$name.err")"
fi

# A program that stopped polling: ended hard after the grace second.
name="stall-TERM"
if start stall "$name"; then
  signal_and_wait TERM
  [ "$rc" -eq 143 ] && ok "$name: exit $rc" || fail "$name: exit $rc, expected 143"
  [ "$took" -ge 900 ] && [ "$took" -lt 4000 ] && ok "$name: ended after ${took} ms" ||
    fail "$name: ended after ${took} ms, expected about 1000"
  grep -q "did not stop in time" "$work/$name.err" && ok "$name: says it was ended at once" ||
    fail "$name: no note: $(cat "$work/$name.err")"
  grep -q "exit handler ran" "$work/$name.out" && fail "$name: the exit handler ran" || ok "$name: no exit chain"
  if [ -n "$wav" ]; then
    # Not complete, so nothing replaced FILE; the temporary file beside it
    # is valid up to the last tone change: the header, no sound after it.
    [ -e "$work/$name.wav" ] && fail "$name: an incomplete recording replaced the file" ||
      ok "$name: the file is not replaced"
    partial="$(ls "$work/~$name.wav."* 2>/dev/null | head -n 1)"
    err="$(wav_valid "$partial" 0 2>&1)"
    case "$err" in *silent*) ok "$name: temporary WAV file valid up to the tone's start" ;; *) fail "$name: WAV: $err" ;; esac
  fi
else
  fail "$name: never ready: $(cat "$work/$name.err")"
fi

# A second signal before the program acted on the first ends it at once.
name="stall-twice"
if start stall "$name"; then
  sleep 0.3
  kill -TERM "$pid"
  sleep 0.1
  signal_and_wait INT
  [ "$rc" -eq 143 ] && [ "$took" -lt 800 ] && ok "$name: exit $rc after ${took} ms" ||
    fail "$name: exit $rc after ${took} ms, expected 143 at once"
else
  fail "$name: never ready"
fi

# A recording that fills the disk (a file size limit stands in for it):
# the program ends with 122, at once when a tone change cannot be written,
# at its end when the last write fails; with room it ends with 0.
if [ -n "$wav" ]; then
  for case in hold:0:unlimited tones:122:16 hold:122:16; do
    IFS=: read -r mode want limit <<<"$case"
    name="full-$mode-$limit"
    (cd "$work" && trap '' XFSZ && ulimit -f "$limit" &&
      exec "${run_env[@]}" QOX_WAV="$work/$name.wav" "$program" "$mode" >"$work/$name.out" 2>"$work/$name.err")
    rc=$?
    [ "$rc" -eq "$want" ] && ok "$name: exit $rc" || fail "$name: exit $rc, expected $want: $(cat "$work/$name.err")"
    grep -qx "exit handler ran: text mode" "$work/$name.out" && ok "$name: exit handler ran" ||
      fail "$name: the exit handler did not run"
    if [ "$want" -eq 0 ]; then
      err="$(wav_valid "$work/$name.wav" 0.9 2>&1)" && ok "$name: WAV file complete" || fail "$name: WAV: $err"
    else
      grep -q "^QOX_WAV: write $work/$name.wav: File too large; the recording stops there.$" "$work/$name.err" &&
        ok "$name: says the recording stopped" || fail "$name: message: $(cat "$work/$name.err")"
    fi
  done
fi

[ "$failures" -eq 0 ] || { echo "FAILED: $failures checks"; exit 1; }
echo "passed"
