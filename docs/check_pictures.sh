#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The README's pictures (docs/pictures/*.png) against the ones this build
# made from the scripted runs: each must be there and the same. When the
# programs change, `cmake --build build --target update_pictures` copies
# the new ones over.
#
#   check_pictures.sh BUILT_DIR SOURCE_DIR NAME...
set -uo pipefail
built="$1" source="$2"
shift 2
stale=0
for name in "$@"; do
  if ! cmp -s "$built/$name.png" "$source/$name.png"; then
    echo "stale: docs/pictures/$name.png differs from the build's $built/$name.png"
    stale=1
  else
    echo "ok    $name.png"
  fi
done
if [ "$stale" = 1 ]; then
  echo "run: cmake --build build --target update_pictures"
  exit 1
fi
