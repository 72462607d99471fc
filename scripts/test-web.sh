#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The browser tests: builds the browser build (and the native release build
# it takes its assets and reference runs from), installs the tests' driver
# from tests/web/package-lock.json, and runs tests/web/browser.test.mjs in
# headless Chromium. Exits non-zero when a build or a test fails.
#
#   bash scripts/test-web.sh [node --test arguments...]
#                            e.g. --test-name-pattern=sinewave
#
# A screen that does not match is left as PPM pictures in
# build-web/test-output/. Environment: as scripts/setup.sh.
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/web.sh"

qox_web_install || exit 1
qox_web_build || { echo "FAILED: the browser build" >&2; exit 1; }

qox_web_driver || exit 1

rm -rf "$QOX_WEB_DIR/test-output"
qox_log "running the browser tests"
cd "$QOX_ROOT/tests/web" || exit 1
# Each test bounds its own waits; the whole run is bounded here too.
QOX_WEB_PAGE="$QOX_WEB_DIR/page" QOX_NATIVE_BUILD="$QOX_ROOT/build" QOX_CHROMIUM="$(command -v chromium)" \
  timeout 900 node --test --test-reporter=tap --test-timeout=240000 "$@" browser.test.mjs
rc=$?
[ "$rc" -eq 124 ] && echo "FAILED: the browser tests did not end within 900 s" >&2
exit "$rc"
