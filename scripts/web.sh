#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the programs for the browser (Emscripten) and serves their page on
# this machine.
#
#   bash scripts/web.sh [PORT]    build, then serve on PORT (default 8000;
#                                 a port in use gives way to a free one)
#   bash scripts/web.sh --build   build only
#   source scripts/web.sh         defines the functions only
#
# The page is build-web/page/: index.html, qox.js, worker.js (where each
# run of a program runs), assets.data (the assets every program reads) and
# NAME.js, NAME.wasm for each program (the installer's with its terminal
# widget in xterm/), each with a copy named by its contents that the page
# names, and every file with its .br and .gz forms beside it. The assets it packs come from the native release
# build (build/assets/), which is built first.
#
# Environment: as scripts/setup.sh (QOX_JOBS, QOX_WERROR, QOX_SKIP_PACKAGES).

source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

QOX_WEB_DIR="$QOX_ROOT/build-web"
# Emscripten's JavaScript tools find their modules in Debian's Node.js tree.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"

# The packages of the browser build; npm comes with Node.js or on its own.
qox_web_install() {
  qox_install_packages "${QOX_WEB_PACKAGES[@]}" || return 1
  if ! command -v npm >/dev/null 2>&1; then
    qox_install_packages npm || return 1
  fi
  qox_web_widgets
}

# What the page serves besides the programs (the installer's terminal
# widget), pinned by web/package-lock.json. Without it the page leaves the
# installer out.
qox_web_widgets() {
  local web="$QOX_ROOT/web" stamp="$QOX_ROOT/web/node_modules/.qox-installed"
  [ -f "$stamp" ] && [ ! "$web/package-lock.json" -nt "$stamp" ] && return 0
  qox_log "installing the page's terminal widget (npm ci in web/)"
  if (cd "$web" && timeout 600 npm ci --no-audit --no-fund --loglevel=error); then
    touch "$stamp"
  else
    qox_log "warning: npm ci in web/ failed; the page leaves the installer out"
  fi
  return 0
}

# The native release build (for the assets), then the browser build.
qox_web_build() {
  qox_build release || return 1
  local args=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$QOX_ROOT/cmake/web-toolchain.cmake"
              -DCMAKE_BUILD_TYPE=Release -DQOX_BUILD_TESTS=OFF -DQOX_BUILD_BENCH=OFF
              -DQOX_WERROR="${QOX_WERROR:-OFF}" -DQOX_WEB_ASSETS="$QOX_ROOT/build/assets")
  if [ -f "$QOX_WEB_DIR/CMakeCache.txt" ] && ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' "$QOX_WEB_DIR/CMakeCache.txt"; then
    rm -rf "$QOX_WEB_DIR"
  fi
  qox_log "configuring the browser build in $QOX_WEB_DIR"
  cmake -S "$QOX_ROOT" -B "$QOX_WEB_DIR" "${args[@]}" || return 1
  qox_log "building the browser build with $QOX_JOBS jobs"
  cmake --build "$QOX_WEB_DIR" -j "$QOX_JOBS" || return 1
}

# The browser tests' driver (puppeteer-core), installed from
# tests/web/package-lock.json when the lock changed since the last install.
qox_web_driver() {
  local tests="$QOX_ROOT/tests/web"
  local lock="$tests/package-lock.json" stamp="$tests/node_modules/.qox-installed"
  if [ ! -f "$stamp" ] || [ "$lock" -nt "$stamp" ]; then
    qox_log "installing the browser tests' driver (npm ci)"
    if ! (cd "$tests" && timeout 600 npm ci --no-audit --no-fund --loglevel=error); then
      echo "FAILED: npm ci in $tests" >&2
      return 1
    fi
    touch "$stamp"
  fi
}

qox_web_main() {
  set -euo pipefail
  local build_only=0 port="${QOX_WEB_PORT:-8000}"
  case "${1:-}" in
    --build) build_only=1 ;;
    "") ;;
    *[!0-9]*) echo "usage: bash scripts/web.sh [PORT | --build]" >&2; exit 2 ;;
    *) port="$1" ;;
  esac
  qox_install_packages
  qox_web_install
  qox_web_build
  [ "$build_only" = 1 ] && { qox_log "the page is in $QOX_WEB_DIR/page"; return 0; }
  qox_log "serving the page (Ctrl+C stops it)"
  exec node "$QOX_ROOT/web/serve.mjs" "$QOX_WEB_DIR/page" "$port"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  qox_web_main "$@"
fi
