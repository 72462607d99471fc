#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Lays out scratch drives for trying the installer (scripts/try-setup.sh)
# and for its end-to-end tests:
#
#   DIR/c/           drive C:, the directory setup starts in
#   DIR/c/TP/BIN/TPC.EXE   the stand-in compiler (build/tools/tpc)
#   DIR/c/COMMAND.COM      the command interpreter (build/tools/command)
#   DIR/a/           drive A:, sample sources (setup/sample-sources.sh): the
#                    programs, and the units in A:\QOX (leave it out with
#                    --no-qox)
#
#   bash setup-drives.sh DIR COMMAND_BINARY TPC_BINARY [--no-qox]
#
# Then run setup in DIR/c with QOX_DRIVE_A=DIR/a and COMSPEC=C:\COMMAND.COM.
set -euo pipefail
dir="$1" command_binary="$2" tpc_binary="$3" qox_folder=yes
if [ "${4:-}" = "--no-qox" ]; then qox_folder=no; fi

mkdir -p "$dir/c/TP/BIN" "$dir/a"
cp "$tpc_binary" "$dir/c/TP/BIN/TPC.EXE"
cp "$command_binary" "$dir/c/COMMAND.COM"
no_qox=()
[ "$qox_folder" = yes ] || no_qox=(--no-qox)
bash "$(dirname "${BASH_SOURCE[0]}")/../setup/sample-sources.sh" "$dir/a" ${no_qox[@]+"${no_qox[@]}"}
