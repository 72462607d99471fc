#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Tries the installer in this terminal on scratch drives: builds it (with
# the command interpreter and the stand-in compiler), lays out the drives
# with scripts/setup-drives.sh in a fresh directory and runs setup there.
#
#   bash scripts/try-setup.sh [DIR]      (DIR: the scratch directory; a new
#                                         one under /tmp when left out)
#
# Answers that install: C:\tp (the compiler is in C:\TP\BIN), C:\LIB (a new
# directory: answer Y), A: (the sample sources). What was installed and
# compiled is in DIR/c/LIB afterwards; the command lines the interpreter
# received are in DIR/command.log and the compiler's in DIR/tpc.log.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="${1:-$(mktemp -d /tmp/qox-setup-XXXXXX)}"
QOX_JOBS="${QOX_JOBS:-$(nproc)}" bash "$root/scripts/setup.sh" release >/dev/null
cmake --build "$root/build" --target setup command tpc -j "${QOX_JOBS:-$(nproc)}" >/dev/null
bash "$root/scripts/setup-drives.sh" "$dir" "$root/build/tools/command" "$root/build/tools/tpc"
dir="$(cd "$dir" && pwd)"
echo "Drives in $dir: C: is $dir/c, A: is $dir/a. Press Enter to start setup."
read -r _
cd "$dir/c"
status=0
QOX_DRIVE_A="$dir/a" COMSPEC='C:\COMMAND.COM' QOX_COMMAND_LOG="$dir/command.log" QOX_TPC_LOG="$dir/tpc.log" \
  "$root/build/setup/setup" || status=$?
echo "setup ended with exit code $status; installed into $dir/c/LIB:"
ls -R "$dir/c/LIB" 2>/dev/null || echo "(nothing)"
exit "$status"
