#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The installer end to end in a real terminal: tmux (a private server of
# this run's own) runs setup on scratch drives, keys are sent as a user
# types them and the screen is read back from the pane.
#
#   bash test_setup.sh SCENARIO SETUP COMMAND TPC SETUP_DRIVES_SH
#
# Exits 77 (skipped) without tmux or python3. Each run ends with a line
# "EXIT=<code> TTY=<restored|changed>" written by the wrapper after setup.
set -euo pipefail
scenario="$1" setup="$2" command="$3" tpc="$4" drives_script="$5"
for tool in tmux python3; do
  if ! command -v "$tool" >/dev/null; then echo "SKIP: no $tool"; exit 77; fi
done

work="$(mktemp -d -t qox-setup-e2e-XXXXXX)"
socket="qox-setup-$$-$RANDOM"
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() { echo "FAIL  $*"; failures=$((failures + 1)); }
ok() { echo "ok    $*"; }
check() { local what="$1"; shift; if "$@"; then ok "$what"; else fail "$what"; fi; }

screen() { tmux -L "$socket" capture-pane -p -t qox; }
# Waits until the pane shows TEXT (fixed string; the pane keeps no blanks at
# the end of a line, so neither does TEXT); fails after SECONDS.
wait_for() {
  local text="$1" seconds="${2:-30}" i
  text="${text%"${text##*[! ]}"}"
  for ((i = 0; i < seconds * 20; i++)); do
    if screen | grep -qF -- "$text"; then return 0; fi
    sleep 0.05
  done
  echo "--- screen while waiting for: $text"; screen; echo "---"
  return 1
}
type_text() { tmux -L "$socket" send-keys -t qox -l -- "$1"; }
key() { tmux -L "$socket" send-keys -t qox "$@"; }
answer() { wait_for "$1" && type_text "$2" && key Enter; }

# start [--no-comspec] [--size WxH] [ENV=VALUE...]: setup in C:\ of the
# scratch drives, COMSPEC the interpreter (or unset), pauses shortened
# unless asked, in an 80 x 25 pane unless asked. Core files are allowed, so
# that one would show.
start() {
  local comspec=(COMSPEC='C:\COMMAND.COM') columns=80 rows=25
  if [ "${1:-}" = --no-comspec ]; then comspec=(); shift; fi
  if [ "${1:-}" = --size ]; then columns="${2%x*}" rows="${2#*x}"; shift 2; fi
  rm -f "$work/setup.pid"
  cat >"$work/run.sh" <<RUN
#!/usr/bin/env bash
ulimit -c unlimited 2>/dev/null || true
before="\$(stty -g)"
status=0
sh -c 'echo \$\$ > "$work/setup.pid"; exec "\$0"' "$setup" || status=\$?
if [ "\$(stty -g)" = "\$before" ]; then tty=restored; else tty=changed; fi
echo "EXIT=\$status TTY=\$tty"
sleep 600
RUN
  local env=(QOX_DRIVE_A="$work/a" "${comspec[@]}" QOX_PAUSE_UNIT_US=50
             QOX_COMMAND_LOG="$work/command.log" QOX_TPC_LOG="$work/tpc.log" TERM=xterm "$@")
  tmux -L "$socket" -u -f /dev/null new-session -d -s qox -x "$columns" -y "$rows" \
    "cd '$work/c' && env -u COMSPEC -u QOX_BACKEND -u QOX_SCRIPT -u QOX_WAV -u DISPLAY -u WAYLAND_DISPLAY ${env[*]@Q} bash '$work/run.sh'"
}
finished() { wait_for "EXIT=" 60 && screen | grep -o 'EXIT=[0-9]* TTY=[a-z]*'; }
# Waits until the server is gone, so that the next start gets a new one.
stop_tmux() {
  local i
  tmux -L "$socket" kill-server 2>/dev/null || true
  for ((i = 0; i < 100; i++)); do tmux -L "$socket" has-session 2>/dev/null || return 0; sleep 0.05; done
}
setup_pid() {
  local i
  for ((i = 0; i < 200; i++)); do [ -s "$work/setup.pid" ] && break; sleep 0.05; done
  cat "$work/setup.pid"
}
# A fresh run of the dialogue up to the compile, with a TPC.EXE that writes
# its process id to slow.pids: sets pid (the installer's) and compiler.
start_slow_compile() {
  local i
  stop_tmux
  rm -rf "$work/c/LIB" "$work/command.log" "$work/slow.pids"
  start QOX_SLOW_PIDS="$work/slow.pids"
  pid="$(setup_pid)"
  answer "(ie C:\\tp): " 'C:\tp'
  answer "Enter Directory to install QOX: " 'C:\LIB'
  type_text y
  answer "Please Enter Source Directory: " 'A:'
  wait_for "Press Any key to Begin Copying"
  type_text " "
  wait_for "Ok To Compile?"
  type_text Y
  for ((i = 0; i < 200; i++)); do [ -s "$work/slow.pids" ] && break; sleep 0.05; done
  compiler="$(head -1 "$work/slow.pids")"
}

# Whether a WAV file's header tells the length it has (the recording was
# finished, not cut off).
wav_complete() {
  python3 - "$1" <<'PY'
import struct, sys, os
data = open(sys.argv[1], "rb").read()
ok = len(data) >= 44 and data[:4] == b"RIFF" and struct.unpack("<I", data[4:8])[0] == len(data) - 8 \
    and struct.unpack("<I", data[40:44])[0] == len(data) - 44
sys.exit(0 if ok else 1)
PY
}
# Whether the process is gone (or only a zombie waiting for its parent),
# waited for up to two seconds.
gone() {
  local i state
  for ((i = 0; i < 40; i++)); do
    state="$(ps -o stat= -p "$1" 2>/dev/null || true)"
    if [ -z "$state" ] || [ "${state:0:1}" = Z ]; then return 0; fi
    sleep 0.05
  done
  return 1
}
no_core() { ! ls "$work/c" | grep -qi '^core'; }

bash "$drives_script" "$work" "$command" "$tpc" $([ "$scenario" = no-qox ] && echo --no-qox)

expected_commands() {
  printf '%s\n' '/C Copy A:\qox\*.* C:\LIB\QOX > NUL' '/C Copy A:\*.* C:\LIB > NUL'
  for f in vesa256.pas 'qox\fx.pas' 'qox\bitmap.pas' 'qox\io.pas' 'qox\video.pas' 'qox\ini.pas' \
           'qox\mousei.pas' 'qox\qox.pas' WOBEdit.pas window.pas editor.pas demo.pas demo2.pas loader.pas \
           popwin.pas gui.pas calc.pas cdplayer.pas; do
    printf '/C %s -B -U.\\QOX .\\%s  > NUL\n' "$1" "$f"
  done
}

case "$scenario" in
  install)
    # The whole dialogue: a new directory (lower-case y after another
    # key), the sample sources copied and all 18 files compiled.
    start
    wait_for "Welcome To QOX Setup"
    answer "(ie C:\\tp): " 'C:\tp'
    wait_for "Found as C:\\TP\\BIN\\TPC.EXE"
    answer "Enter Directory to install QOX: " 'C:\LIB'
    wait_for "Ok to Create (Y/N): "
    type_text x
    type_text y
    wait_for "Ok, ill make it then...Done!"
    check "another key is only a new line, then y creates" \
      bash -c "tmux -L '$socket' capture-pane -p -t qox | grep -A2 -F 'Ok to Create (Y/N):' | sed -n '2p;3p' | tr '\n' '|' | grep -qx '|Yes|'"
    answer "Please Enter Source Directory: " 'A:'
    wait_for "Ok It Looks Authentic!"
    wait_for "Press Any key to Begin Copying"
    type_text " "
    wait_for "Ok To Compile?"
    check "both copies done" bash -c "tmux -L '$socket' capture-pane -p -t qox | grep -c 'DONE!!!' | grep -qx 2"
    type_text Y
    wait_for "ENJOY USING QOX!" 60
    check "the progress bar is full" bash -c "tmux -L '$socket' capture-pane -p -t qox | head -1 | grep -qx 'Compiling *'"
    type_text q
    result="$(finished)"
    check "normal end, terminal restored ($result)" test "$result" = "EXIT=0 TTY=restored"
    check "the screen is cleared at the end" bash -c "tmux -L '$socket' capture-pane -p -t qox | head -1 | grep -q '^EXIT='"
    check "the interpreter got the command lines of the example" \
      diff <(expected_commands 'C:\TP\BIN\TPC.EXE') "$work/command.log"
    check "the compiler ran 18 times" test "$(wc -l <"$work/tpc.log")" = 18
    check "the units and programs were compiled where they lie" \
      test -f "$work/c/LIB/QOX/qox.TPU" -a -f "$work/c/LIB/vesa256.TPU" -a -f "$work/c/LIB/cdplayer.EXE"
    check "the library and the demos were copied" \
      test -f "$work/c/LIB/QOX/mousei.pas" -a -f "$work/c/LIB/README.TXT" -a ! -e "$work/c/LIB/QOX/QOX"
    ;;
  decline-create)
    # The first early exit, with the speaker recorded at the real pace.
    start QOX_PAUSE_UNIT_US=1000 QOX_WAV="$work/clicks.wav"
    answer "(ie C:\\tp): " 'C:\tp'
    answer "Enter Directory to install QOX: " 'C:\NEW'
    wait_for "Ok to Create (Y/N): " 60
    type_text n
    wait_for "Good Bye" 60
    result="$(finished)"
    check "early exit, code 0, terminal restored ($result)" test "$result" = "EXIT=0 TTY=restored"
    check "nothing was created" test ! -e "$work/c/NEW" -a ! -e "$work/command.log"
    typed='Enter Turbo Pascal Directory (ie C:\tp): Thanks, Verifying...Found as C:\TP\BIN\TPC.EXEEnter Directory to install QOX: Thanks, Verifying...Cannot find directory, Ok to Create (Y/N): NoOk, I wont. But i cant continue!Good Bye'
    expected="$(printf '%s' "$typed" | tr -d ' ' | wc -c)"
    clicks="$(python3 - "$work/clicks.wav" <<'PY'
import struct, sys, wave
with wave.open(sys.argv[1]) as w:
    data = w.readframes(w.getnframes())
samples = struct.unpack("<%dh" % (len(data) // 2), data)
clicks, quiet = 0, 10**9
for s in samples:
    if s != 0:
        if quiet > 200:  # a click starts after 4.5 ms of silence
            clicks += 1
        quiet = 0
    else:
        quiet += 1
print(clicks)
PY
)"
    check "one click per typed character that is not a blank ($clicks of $expected)" test "$clicks" = "$expected"
    ;;
  decline-compile)
    # The second early exit; a tpc.exe in the current directory is found first.
    cp "$tpc" "$work/c/TPC.EXE"
    start
    answer "(ie C:\\tp): " 'C:\tp'
    wait_for "Found as C:\\TPC.EXE"
    answer "Enter Directory to install QOX: " 'C:\LIB'
    type_text Y
    answer "Please Enter Source Directory: " 'A:'
    wait_for "Press Any key to Begin Copying"
    key Enter
    wait_for "Ok To Compile?"
    type_text n
    wait_for "Ok To Compile?No"
    wait_for "Good Bye"
    result="$(finished)"
    check "early exit, code 0, terminal restored ($result)" test "$result" = "EXIT=0 TTY=restored"
    check "copied, not compiled" test -f "$work/c/LIB/QOX/qox.pas" -a ! -e "$work/tpc.log"
    check "only the two copies ran" test "$(wc -l <"$work/command.log")" = 2
    ;;
  no-comspec)
    # No interpreter: each command says so and the installer carries on.
    start --no-comspec
    answer "(ie C:\\tp): " 'C:\nowhere'
    answer "Please Enter Path to Compiler: " 'tp\bin\tpc.exe'
    wait_for "Ok..."
    answer "Enter Directory to install QOX: " 'C:\LIB'
    type_text y
    answer "Please Enter Source Directory: " 'A:'
    wait_for "Press Any key to Begin Copying"
    type_text k
    wait_for "Ok To Compile?"
    check "the failure is told after each command" \
      bash -c "tmux -L '$socket' capture-pane -p -t qox | grep -xF -e 'Copying QOX...Could not execute COMMAND.COM :2' \
        -e 'Copying QOX Demos & Examples...Could not execute COMMAND.COM :2' | wc -l | grep -qx 2"
    type_text y
    wait_for "ENJOY USING QOX!" 60
    type_text q
    result="$(finished)"
    check "it carried on to the end ($result)" test "$result" = "EXIT=0 TTY=restored"
    check "nothing was copied" test -d "$work/c/LIB/QOX" -a -z "$(ls "$work/c/LIB/QOX")"
    ;;
  no-qox)
    # A source directory without QOX stops at once, naming it.
    start
    answer "(ie C:\\tp): " 'C:\tp'
    answer "Enter Directory to install QOX: " 'C:\LIB'
    type_text y
    answer "Please Enter Source Directory: " 'A:'
    wait_for "I cant be sure but ill try!"
    wait_for "Press Any key to Begin Copying"
    type_text " "
    result="$(finished)"
    check "stopped with DOS error 3 ($result)" test "$result" = "EXIT=3 TTY=restored"
    check "the message names the directory" \
      bash -c "tmux -L '$socket' capture-pane -p -t qox | grep -qxF 'Setup stopped: cannot enter directory A:\\QOX (DOS error 3).'"
    check "no command ran" test ! -e "$work/command.log"
    ;;
  plain)
    # Not a terminal: plain lines, answers read from standard input.
    plain_env=(QOX_DRIVE_A="$work/a" COMSPEC='C:\COMMAND.COM' QOX_PAUSE_UNIT_US=20
               QOX_COMMAND_LOG="$work/command.log" QOX_TPC_LOG="$work/tpc.log")
    printf 'C:\\tp\nC:\\LIB\nyA:\n yq' >"$work/input.txt"
    status=0
    (cd "$work/c" && env -u QOX_BACKEND -u QOX_SCRIPT -u QOX_WAV -u DISPLAY -u WAYLAND_DISPLAY "${plain_env[@]}" \
      "$setup" <"$work/input.txt" >"$work/out.txt") || status=$?
    check "a whole installation ($status)" test "$status" = 0
    check "no escape sequences" bash -c "! grep -q \$'\\x1b' '$work/out.txt'"
    check "the answers stand after their prompts" grep -qxF 'Enter Directory to install QOX: C:\LIB' "$work/out.txt"
    check "the banner is one line" bash -c "head -1 '$work/out.txt' | grep -qx 'Welcome To QOX Setup'"
    check "the interpreter got the command lines of the example" \
      diff <(expected_commands 'C:\TP\BIN\TPC.EXE') "$work/command.log"
    printf 'C:\\tp\n' >"$work/short.txt"
    status=0
    (cd "$work/c" && env -u QOX_BACKEND -u QOX_SCRIPT -u QOX_WAV -u DISPLAY -u WAYLAND_DISPLAY "${plain_env[@]}" \
      "$setup" <"$work/short.txt" >"$work/short-out.txt") || status=$?
    check "input that ends while a key is awaited ends the program ($status)" test "$status" = 124
    check "and says so" grep -qxF 'Input ended while the program waited for a key.' "$work/short-out.txt"
    ;;
  signals)
    # Each end signal while the banner slides in or pauses (Ctrl+C, Ctrl+\
    # from the keyboard) or while a prompt is typed out (SIGTERM, SIGHUP from
    # outside), at the real pace and recorded: ended through the exit chain
    # at once with 128 + the signal, not ended hard a second later.
    for case in INT:130:key:C-c QUIT:131:key:'C-\' TERM:143:kill HUP:129:kill; do
      IFS=: read -r signal code how keys <<<"$case"
      stop_tmux
      rm -f "$work"/c/core*
      start QOX_PAUSE_UNIT_US=1000 QOX_WAV="$work/$signal.wav"
      pid="$(setup_pid)"
      if [ "$how" = key ]; then
        wait_for "Welcome To QOX"
        key "$keys"
      else
        wait_for "Enter Turbo"
        kill -"$signal" "$pid"
      fi
      result="$(finished)"
      check "SIG$signal: exit $code, terminal restored ($result)" test "$result" = "EXIT=$code TTY=restored"
      check "SIG$signal: stopped in time" bash -c "! tmux -L '$socket' capture-pane -p -t qox | grep -q 'did not stop in time'"
      check "SIG$signal: the recording is complete" wav_complete "$work/$signal.wav"
      check "SIG$signal: no core file" no_core
    done
    ;;
  child-signal)
    # A signal while the compiler runs: it reaches the compiler, which is
    # waited for, and no further command starts. Keys typed meanwhile are
    # not echoed.
    cat >"$work/c/TP/BIN/TPC.EXE" <<'SLOW'
#!/bin/sh
echo $$ >>"$QOX_SLOW_PIDS"
exec sleep 60
SLOW
    chmod +x "$work/c/TP/BIN/TPC.EXE"
    for case in TERM:143:kill INT:130:key; do
      IFS=: read -r signal code how <<<"$case"
      start_slow_compile
      type_text zqzq
      sleep 0.2
      check "SIG$signal: keys typed while the compiler runs are not echoed" \
        bash -c "! tmux -L '$socket' capture-pane -p -t qox | grep -q zqzq"
      if [ "$how" = key ]; then key C-c; else kill -"$signal" "$pid"; fi
      result="$(finished)"
      check "SIG$signal: exit $code, terminal restored ($result)" test "$result" = "EXIT=$code TTY=restored"
      check "SIG$signal: the compiler got the signal and is gone" gone "$compiler"
      check "SIG$signal: no further command started" test "$(wc -l <"$work/slow.pids")" = 1 -a \
        "$(wc -l <"$work/command.log")" = 3
      check "SIG$signal: stopped in time" bash -c "! tmux -L '$socket' capture-pane -p -t qox | grep -q 'did not stop in time'"
    done
    ;;
  child-ignores-signal)
    # A compiler that ignores the end signals, while the command interpreter
    # that started it ends at once: the installer ends the whole group hard
    # after a short grace and waits for it, so nothing it started outlives it.
    cat >"$work/c/TP/BIN/TPC.EXE" <<'DEAF'
#!/bin/sh
trap '' TERM INT HUP QUIT
echo $$ >>"$QOX_SLOW_PIDS"
exec sleep 60
DEAF
    chmod +x "$work/c/TP/BIN/TPC.EXE"
    for case in TERM:143:kill INT:130:key; do
      IFS=: read -r signal code how <<<"$case"
      start_slow_compile
      if [ "$how" = key ]; then key C-c; else kill -"$signal" "$pid"; fi
      result="$(finished)"
      check "SIG$signal: exit $code, terminal restored ($result)" test "$result" = "EXIT=$code TTY=restored"
      # Gone when the installer ended: looked at once, not after a wait.
      state="$(ps -o stat= -p "$compiler" 2>/dev/null || true)"
      check "SIG$signal: the compiler that ignored it is gone (${state:-none})" test -z "$state" -o "${state:0:1}" = Z
      check "SIG$signal: stopped in time" bash -c "! tmux -L '$socket' capture-pane -p -t qox | grep -q 'did not stop in time'"
      kill -KILL "$compiler" 2>/dev/null || true
    done
    ;;
  utf8)
    # A UTF-8 terminal: a character of code page 437 is one key, shown as
    # typed and taken back whole by Backspace; one outside it is refused.
    start
    wait_for "(ie C:\\tp): "
    type_text 'C:\tpé'
    wait_for 'C:\tpé'
    key BSpace
    type_text '€'
    key Enter
    wait_for "Found as C:\\TP\\BIN\\TPC.EXE"
    check "the answer was C:\\tp" bash -c "tmux -L '$socket' capture-pane -p -t qox | grep -qF 'Thanks, Verifying...Found as'"
    answer "Enter Directory to install QOX: " 'C:\Ünïcode'
    wait_for "Ok to Create (Y/N): "
    type_text y
    wait_for "Ok, ill make it then...Done!"
    check "the name echoed as typed" bash -c "tmux -L '$socket' capture-pane -p -t qox | grep -qF 'Enter Directory to install QOX: C:\\Ünïcode'"
    check "the directory has the name in code page 437" test -d "$work/c/"$'\x9an\x8bcode'
    kill -TERM "$(setup_pid)"
    result="$(finished)"
    check "ended ($result)" test "$result" = "EXIT=143 TTY=restored"
    ;;
  small-terminal)
    # Too small a terminal is named before anything is drawn.
    start --size 70x20
    result="$(finished)"
    check "exit 121, terminal restored ($result)" test "$result" = "EXIT=121 TTY=restored"
    check "the message names both sizes" \
      bash -c "tmux -L '$socket' capture-pane -p -t qox | grep -qxF 'setup needs a terminal of at least 80 x 24; this one is 70 x 20'"
    check "nothing was drawn" bash -c "! tmux -L '$socket' capture-pane -p -t qox | grep -q Welcome"
    stop_tmux
    start --size 80x23
    result="$(finished)"
    check "one row short of the dialogue's 24 is too small ($result)" test "$result" = "EXIT=121 TTY=restored"
    stop_tmux
    # 80 x 24, xterm's and a new tmux session's size, holds the dialogue's
    # longest way (the compiler typed in, the directory made) unscrolled.
    start --size 80x24
    answer "(ie C:\\tp): " 'C:\nowhere'
    answer "Please Enter Path to Compiler: " 'tp\bin\tpc.exe'
    answer "Enter Directory to install QOX: " 'C:\LIB'
    type_text y
    answer "Please Enter Source Directory: " 'A:'
    wait_for "Press Any key to Begin Copying"
    type_text " "
    wait_for "Ok To Compile?"
    check "80 x 24: the banner still on the first row" bash -c "tmux -L '$socket' capture-pane -p -t qox | head -1 | grep -qx 'Welcome To QOX Setup'"
    check "80 x 24: the question on row 23, one left for the answer" bash -c "tmux -L '$socket' capture-pane -p -t qox | sed -n 23p | grep -qx 'Ok To Compile?'"
    type_text y
    wait_for "ENJOY USING QOX!"
    key Enter
    result="$(finished)"
    check "80 x 24: the whole dialogue ($result)" test "$result" = "EXIT=0 TTY=restored"
    ;;
  sigterm)
    # Ended from outside in the middle of reading a line.
    start
    answer "(ie C:\\tp): " 'C:\tp'
    wait_for "Enter Directory to install QOX: "
    type_text 'C:\half'
    kill -TERM "$(cat "$work/setup.pid")"
    result="$(finished)"
    check "killed by SIGTERM, terminal restored ($result)" test "$result" = "EXIT=143 TTY=restored"
    ;;
  *)
    echo "unknown scenario $scenario"; exit 2 ;;
esac

if [ "$failures" -ne 0 ]; then
  echo "--- last screen"; screen || true
  exit 1
fi
