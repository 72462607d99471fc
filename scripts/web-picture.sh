#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Takes the README's picture of the browser page afresh: builds as
# test-web.sh does, runs the browser test that shows the page at
# 1920 x 1080 with WOBEdit at 2x (it writes build-web/test-output/page.png)
# and copies that picture to docs/pictures/web-page.png. Exits non-zero,
# leaving the old picture, when the build or the test fails.
#
#   bash scripts/web-picture.sh
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/test-web.sh" --test-name-pattern="at 1920 x 1080"
taken="$root/build-web/test-output/page.png"
if [ ! -f "$taken" ]; then
  echo "error: the test wrote no $taken" >&2
  exit 1
fi
cp "$taken" "$root/docs/pictures/web-page.png.tmp"
mv "$root/docs/pictures/web-page.png.tmp" "$root/docs/pictures/web-page.png"
echo "picture: $root/docs/pictures/web-page.png"
