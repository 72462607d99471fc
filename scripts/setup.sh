#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages the build needs and configures and builds one
# or more configurations of the project.
#
#   bash scripts/setup.sh [release|sanitize|fuzz]...   (default: release)
#   source scripts/setup.sh                        (defines the functions only)
#
# Configurations:
#   release   build/       RelWithDebInfo (-O2, NDEBUG), benchmarks included
#   sanitize  build-asan/  RelWithDebInfo with AddressSanitizer and
#                          UndefinedBehaviorSanitizer (QOX_SANITIZE=ON)
#   fuzz      build-fuzz/  clang, the libFuzzer targets of fuzz/ with both
#                          sanitizers (QOX_FUZZ=ON); scripts/fuzz.sh runs them
#
# Environment:
#   QOX_WERROR=ON   treat compiler warnings as errors in the release build
#                   (CI sets it)
#   QOX_JOBS=N      parallel build jobs (default: nproc)
#   QOX_SKIP_PACKAGES=1
#                   install nothing: for machines where the user manages the
#                   packages; the missing ones are only named

# Every Debian package the build, the tests, the programs and the benchmarks
# need. Add new ones here and nowhere else.
QOX_PACKAGES=(
  cmake
  ninja-build
  g++
  pkg-config
  libgtest-dev
  libgmock-dev        # GTest's CMake package refers to the gmock libraries
  libbenchmark-dev
  libpng-dev
  zlib1g-dev          # tools/mkfont reads gzipped console fonts
  console-setup-linux # the console fonts BITMAPS.FNT is built from
  console-data
  python3             # scripts/bench.sh merges benchmark results with it
  doxygen             # the API reference (docs/, target api_docs)
  imagemagick         # PCX interoperability tests: peers that write and read PCX
  netpbm
  python3-pil
  liballegro4-dev     # peer of the drawing, raster, text and PCX benchmarks
  libsdl2-dev         # the desktop backend, platform/host/sdl
  xvfb                # a virtual display for the desktop's end-to-end runs
  xdotool             # moves the mouse and types there (imagemagick's import
                      # takes its screen shots)
  x11-utils           # xprop: the desktop run reads the window's size hints
  tmux                # a terminal for the installer's end-to-end runs
  clang               # the fuzz configuration (fuzz/, scripts/fuzz.sh)
  libclang-rt-dev     # libFuzzer and clang's sanitizer run-times
  clang-format        # the layout of .clang-format (CONTRIBUTING.md)
  dpkg-dev            # cpack -G DEB: dpkg-shlibdeps finds the run-time dependencies
  file                # cpack -G DEB: tells the ELF files from the rest
  lintian             # the Debian package's checks (tests/install/test_deb.sh)
  desktop-file-utils  # desktop-file-validate, for the menu entries
  shared-mime-info    # update-mime-database, for the WOB file type
  help2man            # the commands' man pages, from their --help (docs/man/)
  man-db              # man -l: the package test renders each man page
  appstream           # appstreamcli validate, for WOBEdit's metainfo
  debootstrap         # a clean Debian root for tests/install/test_clean_root.sh
)

# The browser build and its tests (scripts/web.sh, scripts/test-web.sh),
# large, so installed by those scripts only: the Emscripten compiler and
# headless Chromium. Node.js runs Emscripten's tools and the tests' driver;
# its npm fetches that driver (tests/web/package.json).
QOX_WEB_PACKAGES=(
  emscripten
  chromium
  nodejs
)

QOX_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
QOX_JOBS="${QOX_JOBS:-$(nproc)}"

qox_log() { printf '==> %s\n' "$*"; }

# Installs whatever of the packages named (default: QOX_PACKAGES) is
# missing: apt-get as root, sudo apt-get otherwise. Returns non-zero, naming the packages, when neither is possible.
# With QOX_SKIP_PACKAGES=1 it installs nothing and names what dpkg does not
# list (the build then finds what it finds, or fails).
qox_install_packages() {
  local missing=() pkg wanted=("$@")
  [ ${#wanted[@]} -gt 0 ] || wanted=("${QOX_PACKAGES[@]}")
  if [ "${QOX_SKIP_PACKAGES:-0}" = 1 ] && ! command -v dpkg-query >/dev/null 2>&1; then
    qox_log "QOX_SKIP_PACKAGES=1: installing no packages"
    return 0
  fi
  for pkg in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  if [ "${QOX_SKIP_PACKAGES:-0}" = 1 ]; then
    qox_log "QOX_SKIP_PACKAGES=1: not installing the missing packages: ${missing[*]}"
    return 0
  fi
  qox_log "installing missing packages: ${missing[*]}"
  local apt=()
  if [ "$(id -u)" -eq 0 ]; then
    apt=(env DEBIAN_FRONTEND=noninteractive apt-get)
  elif command -v sudo >/dev/null 2>&1; then
    apt=(sudo env DEBIAN_FRONTEND=noninteractive apt-get)
  else
    echo "error: these packages are missing and this user cannot install them" >&2
    echo "       (not root and no sudo): ${missing[*]}" >&2
    echo "       install them with: apt-get install ${missing[*]}" >&2
    return 1
  fi
  if ! "${apt[@]}" update -q; then
    echo "error: apt-get update failed; missing packages: ${missing[*]}" >&2
    return 1
  fi
  if ! "${apt[@]}" install -y -q --no-install-recommends "${missing[@]}"; then
    echo "error: could not install: ${missing[*]}" >&2
    return 1
  fi
}

# The build directory of a configuration.
qox_build_dir() {
  case "$1" in
    release) echo "$QOX_ROOT/build" ;;
    sanitize) echo "$QOX_ROOT/build-asan" ;;
    fuzz) echo "$QOX_ROOT/build-fuzz" ;;
    *) echo "error: unknown configuration '$1' (release, sanitize or fuzz)" >&2; return 1 ;;
  esac
}

# Configures (when needed) and builds one configuration: everything, or
# only the targets named after it (qox_build release WOBEdit qox_assets).
qox_build() {
  local config="$1" dir
  shift
  local targets=("$@")
  dir="$(qox_build_dir "$config")" || return 1
  local args=(-G Ninja)
  case "$config" in
    release)
      args+=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQOX_SANITIZE=OFF -DQOX_BUILD_BENCH=ON
             -DQOX_WERROR="${QOX_WERROR:-OFF}") ;;
    sanitize)
      # The sanitizers' instrumentation makes GCC report uninitialised uses
      # that are not there (in the standard library too), so warnings are
      # held to -Werror in the release build only.
      args+=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQOX_SANITIZE=ON -DQOX_BUILD_BENCH=OFF
             -DQOX_WERROR=OFF) ;;
    fuzz)
      # Tests and benchmarks are the other configurations' business.
      args+=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DQOX_FUZZ=ON -DQOX_SANITIZE=OFF
             -DQOX_BUILD_TESTS=OFF -DQOX_BUILD_BENCH=OFF -DQOX_WERROR=OFF) ;;
  esac
  # A directory configured with another generator cannot be reused.
  if [ -f "$dir/CMakeCache.txt" ] && ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' "$dir/CMakeCache.txt"; then
    qox_log "$dir was configured with another generator; starting it afresh"
    rm -rf "$dir"
  fi
  qox_log "configuring $config in $dir"
  cmake -S "$QOX_ROOT" -B "$dir" "${args[@]}" || return 1
  if [ ${#targets[@]} -gt 0 ]; then
    qox_log "building ${targets[*]} ($config) with $QOX_JOBS jobs"
    cmake --build "$dir" -j "$QOX_JOBS" --target "${targets[@]}" || return 1
  else
    qox_log "building $config with $QOX_JOBS jobs"
    cmake --build "$dir" -j "$QOX_JOBS" || return 1
  fi
}

qox_setup_main() {
  set -euo pipefail
  qox_install_packages
  [ $# -gt 0 ] || set -- release
  local config
  for config in "$@"; do
    qox_build "$config"
  done
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  qox_setup_main "$@"
fi
