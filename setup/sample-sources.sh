#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Writes the sample sources the installer copies and compiles: the
# programs and units of its compile list in DIR, and the library's units in
# DIR/QOX (left out with --no-qox, for the installer's failure tests).
# The build installs them as share/qox-setup/, the installer's drive A:
# under qox-run; scripts/setup-drives.sh lays them out for trying it.
#
#   bash sample-sources.sh DIR [--no-qox]
set -euo pipefail
dir="$1" qox_folder=yes
if [ "${2:-}" = "--no-qox" ]; then qox_folder=no; fi

mkdir -p "$dir"
for name in vesa256 WOBEdit window editor demo demo2 loader popwin gui calc cdplayer; do
  case "$name" in
    vesa256|window|editor) kind=unit ;;
    *) kind=program ;;
  esac
  printf '%s %s;\r\n{ A sample source for trying the installer. }\r\n' "$kind" "$name" >"$dir/$name.pas"
done
printf 'Sample sources for trying the QOX installer.\r\n' >"$dir/README.TXT"
if [ "$qox_folder" = yes ]; then
  mkdir -p "$dir/QOX"
  for name in fx bitmap io video ini mousei qox; do
    printf 'unit %s;\r\n{ A sample unit for trying the installer. }\r\n' "$name" >"$dir/QOX/$name.pas"
  done
fi
