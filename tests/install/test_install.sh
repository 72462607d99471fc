#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The installed QOX as an outside project and a user meet it: cmake
# --install into a scratch prefix, then
#   - the public headers: each compiles on its own, and none of the
#     backends' internal ones is there;
#   - examples/counter (a window, a button, a label) built against
#     the prefix once through find_package(qox) and once through
#     pkg-config, both run headless under the same script, with the same
#     screen, which shows the clicks;
#   - examples/checkbox, a widget of a project's own, built against the
#     prefix and run under its script;
#   - the tools answer --help and --version;
#   - the API reference, when it was built, in share/doc/qox/html/;
#   - qox-run starts each installed program from an empty home, filling
#     the working directory from share/qox/ and keeping edited files.
#
#   test_install.sh BUILD_DIR SOURCE_DIR CXX
#
# Exit 0 when it passes, 1 when it fails. The scratch directory is kept on
# a failure.
set -uo pipefail

build="$1" source="$2" cxx="$3"
here="$source/tests/install"
example="$source/examples/counter"
work="$(mktemp -d "${TMPDIR:-/tmp}/qox-install.XXXXXX")" || exit 1
prefix="$work/prefix"
passed=0
cleanup() {
  if [ "$passed" = 1 ]; then rm -rf "$work"; else echo "the scratch directory is kept: $work"; fi
}
trap cleanup EXIT
fail() {
  echo "FAILED: $*"
  exit 1
}
ok() { echo "ok    $*"; }

cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || fail "cmake --install: $(cat "$work/install.log")"
ok "installed into $prefix"
version="$(sed -n 's/^#define QOX_VERSION_STRING "\(.*\)"$/\1/p' "$prefix/include/qox/platform/version.h")"
[ -n "$version" ] || fail "no version in include/qox/platform/version.h"

# Public headers only, each one whole by itself.
for internal in platform/host/sdl platform/host/web platform/host/recorder.h platform/host/pacing.h \
  platform/host/png_io.h platform/host/headless/snapshot.h platform/dos/cp437.h platform/dos/temporary_file.h \
  platform/dos/files_internal.h; do
  [ -e "$prefix/include/qox/$internal" ] && fail "the internal $internal is installed"
done
headers=0
while IFS= read -r header; do
  rel="${header#"$prefix/include/qox/"}"
  echo "#include \"$rel\"" >"$work/one.cpp"
  "$cxx" -std=c++20 -fsyntax-only -Wall -Wextra -I"$prefix/include/qox" "$work/one.cpp" >"$work/one.log" 2>&1 ||
    fail "$rel does not compile on its own: $(cat "$work/one.log")"
  headers=$((headers + 1))
done < <(find "$prefix/include/qox" -name '*.h' | sort)
ok "$headers public headers compile on their own; no internal header is installed"
# The libraries' directory: lib/MULTIARCH where the compiler names one.
libdir="$(dirname "$(find "$prefix/lib" -name qox.pc -path '*/pkgconfig/*' | head -n 1)")"
libdir="${libdir%/pkgconfig}"
[ -f "$libdir/libqox_platform.a" ] || fail "no libqox_platform.a beside pkgconfig/qox.pc in $libdir"
for dir in "${libdir#"$prefix/"}/cmake/qox" share/qox share/qox-setup libexec/qox libexec/qox/dos; do
  [ -d "$prefix/$dir" ] || fail "$dir is not installed"
done
# The API reference, when the build made it: installed whole beside the docs.
if [ -f "$build/docs/api/html/index.html" ]; then
  diff -r "$build/docs/api/html" "$prefix/share/doc/qox/html" >"$work/html.log" 2>&1 ||
    fail "the API reference is not installed as built: $(head -5 "$work/html.log")"
  ok "the API reference is installed in share/doc/qox/html"
fi

# The outside project, both ways. Its assets are the installed ones.
run_counter() {  # run_counter NAME BINARY SCRIPT
  local dir="$work/run-$1"
  mkdir -p "$dir" && cp "$prefix"/share/qox/* "$dir/" && cp "$3" "$dir/script.qs"
  (cd "$dir" && env -u QOX_RECORD -u QOX_WAV QOX_BACKEND=headless QOX_SCRIPT=script.qs timeout 60 "$2" \
    >out.log 2>&1) || fail "$1: the program ended with $?: $(cat "$dir/out.log")"
  [ -s "$dir/counter.png" ] || fail "$1: no snap"
}

cmake -S "$example" -B "$work/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_COMPILER="$cxx" \
  >"$work/cmake.log" 2>&1 || fail "configuring against find_package(qox): $(cat "$work/cmake.log")"
grep -q "QOX assets: $prefix/share/qox" "$work/cmake.log" || fail "QOX_ASSET_DIR is not the installed share/qox"
cmake --build "$work/cmake-build" >"$work/cmake-build.log" 2>&1 ||
  fail "building against find_package(qox): $(cat "$work/cmake-build.log")"
run_counter cmake "$work/cmake-build/counter" "$example/counter.qs"
ok "find_package(qox): built and run"

pc_version="$(PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --modversion qox)" || fail "pkg-config finds no qox"
[ "$pc_version" = "$version" ] || fail "pkg-config says $pc_version, version.h $version"
# shellcheck disable=SC2046  # the flags are words
"$cxx" -o "$work/counter-pc" "$example/counter.cpp" $(PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config \
  --cflags --libs qox) >"$work/pc.log" 2>&1 || fail "building through pkg-config: $(cat "$work/pc.log")"
run_counter pkg-config "$work/counter-pc" "$example/counter.qs"
ok "pkg-config qox ($pc_version): built and run"

cmp -s "$work/run-cmake/counter.png" "$work/run-pkg-config/counter.png" ||
  fail "the two builds show different screens"
printf 'snap counter.png\nkey Esc\n' >"$work/unclicked.qs"
run_counter unclicked "$work/counter-pc" "$work/unclicked.qs"
cmp -s "$work/run-cmake/counter.png" "$work/run-unclicked/counter.png" &&
  fail "the clicks did not change the screen"
ok "both builds show the same screen, and the clicks changed it"

# A widget of a project's own: examples/checkbox, its library and program
# built against find_package(qox) and run under its script.
cmake -S "$source/examples/checkbox" -B "$work/checkbox-build" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="-Wall -Wextra -Werror" >"$work/checkbox.log" 2>&1 &&
  cmake --build "$work/checkbox-build" >>"$work/checkbox.log" 2>&1 ||
  fail "building examples/checkbox against find_package(qox): $(cat "$work/checkbox.log")"
bash "$source/tests/examples/run_example.sh" "$work/checkbox-build/checkbox" "$prefix/share/qox" \
  "$source/examples/checkbox/checkbox.qs" >"$work/checkbox-run.log" 2>&1 ||
  fail "examples/checkbox against the installed package: $(cat "$work/checkbox-run.log")"
ok "a widget of its own (examples/checkbox): built against the package and run"

# Every tool: --version says NAME VERSION, --help a usage line on stdout.
tools=0
for tool in "$prefix"/bin/*; do
  name="${tool##*/}"
  out="$("$tool" --version 2>&1)" || fail "$name --version exits $?"
  [ "$out" = "$name $version" ] || fail "$name --version says '$out', not '$name $version'"
  out="$("$tool" --help 2>/dev/null)" || fail "$name --help exits $?"
  [[ "$out" == usage:* ]] || fail "$name --help does not start with usage: '$out'"
  tools=$((tools + 1))
done
[ "$tools" -ge 2 ] || fail "only $tools tools installed"
ok "$tools tools answer --version and --help"

# qox-run from an empty home: each program starts there, headless under a
# script that only ends it, in ~/.local/share/qox filled from share/qox.
run="$prefix/bin/qox-run"
home="$work/home"
mkdir -p "$home" "$work/elsewhere"
printf 'snap start.png\nkey Esc\n' >"$work/elsewhere/end.qs"
programs="$("$run" --list)" || fail "qox-run --list"
[ -n "$programs" ] || fail "qox-run lists no program"
# The installer is a text-mode program: it takes its answers from standard
# input. The whole dialogue, as its guide answers it: the compiler in
# C:\tp, a new C:\LIB (Y), the sources on A:, a key to copy, Y to compile
# and a key at the end.
printf 'C:\\tp\nC:\\LIB\nYA:\n YY ' >"$work/elsewhere/setup.answers"
for program in $programs; do
  case "$program" in
    setup)
      (cd "$work/elsewhere" && env -u XDG_DATA_HOME -u QOX_RUN_DIR -u QOX_SCRIPT -u QOX_WAV HOME="$home" \
        QOX_PAUSE_UNIT_US=1 timeout 60 "$run" setup <setup.answers >"$work/setup.log" 2>&1) ||
        fail "qox-run setup ended with $?: $(cat "$work/setup.log")"
      grep -q "ENJOY USING QOX!" "$work/setup.log" || fail "qox-run setup did not finish: $(cat "$work/setup.log")"
      installed="$home/.local/share/qox/LIB"
      for file in QOX/qox.pas QOX/qox.TPU vesa256.TPU WOBEdit.EXE cdplayer.EXE; do
        [ -f "$installed/$file" ] ||
          fail "qox-run setup: no $file in C:\\LIB: $(cd "$installed" && find . | sort | tr '\n' ' ')"
      done
      ;;
    *)
      (cd "$work/elsewhere" && env -u XDG_DATA_HOME -u QOX_RUN_DIR -u QOX_RECORD -u QOX_WAV HOME="$home" \
        QOX_BACKEND=headless QOX_SCRIPT=end.qs timeout 60 "$run" "$program" >"$work/$program.log" 2>&1) ||
        fail "qox-run $program ended with $?: $(cat "$work/$program.log")"
      [ -s "$home/.local/share/qox/start.png" ] || fail "qox-run $program: no snap in the working directory"
      rm "$home/.local/share/qox/start.png"
      ;;
  esac
  ok "qox-run $program from an empty home"
done
for asset in "$prefix"/share/qox/*; do
  cmp -s "$asset" "$home/.local/share/qox/${asset##*/}" || fail "qox-run did not copy ${asset##*/}"
done
# An edited theme stays; a removed picture comes back.
first=sinewave
echo "; edited by the user" >>"$home/.local/share/qox/theme.ini"
cp "$home/.local/share/qox/theme.ini" "$work/edited.ini"
rm "$home/.local/share/qox/NORMAL.PCX"
(cd "$work/elsewhere" && env -u XDG_DATA_HOME -u QOX_RUN_DIR HOME="$home" QOX_BACKEND=headless \
  QOX_SCRIPT="$work/elsewhere/end.qs" timeout 60 "$run" "$first" >"$work/again.log" 2>&1) ||
  fail "qox-run $first, again: $(cat "$work/again.log")"
cmp -s "$work/edited.ini" "$home/.local/share/qox/theme.ini" || fail "qox-run overwrote the edited theme.ini"
[ -f "$home/.local/share/qox/NORMAL.PCX" ] || fail "qox-run did not bring NORMAL.PCX back"
ok "qox-run keeps an edited theme.ini and restores a missing picture"
# --dir, and names that are not programs.
(cd "$work/elsewhere" && HOME="$home" QOX_BACKEND=headless QOX_SCRIPT=end.qs timeout 60 \
  "$run" --dir "$work/mine" "$first" >/dev/null 2>&1) || fail "qox-run --dir"
[ -s "$work/mine/start.png" ] && [ -f "$work/mine/theme.ini" ] || fail "qox-run --dir did not run in $work/mine"
for bad in ../bin/qox-run /bin/sh no-such-program ""; do
  HOME="$home" "$run" "$bad" >/dev/null 2>&1
  [ $? -eq 2 ] || fail "qox-run '$bad' is not refused with exit code 2"
done
ok "qox-run --dir works; paths and unknown names are refused"
# A file named from where qox-run starts reaches the program (WOBEdit opens
# it, relative or absolute alike); a word that names no file there goes as
# it came, to be looked for in the working directory.
mkdir -p "$work/elsewhere/icons"
cp "$build/assets/desktop/qox-wobedit.wob" "$work/elsewhere/icons/face.wob"
snap_wobedit() {  # snap_wobedit NAME [ARGUMENT]: the start's snap as NAME.png
  (cd "$work/elsewhere" && env -u XDG_DATA_HOME -u QOX_RUN_DIR -u QOX_RECORD -u QOX_WAV HOME="$home" \
    QOX_BACKEND=headless QOX_SCRIPT=end.qs timeout 60 "$run" WOBEdit "${@:2}" >"$work/$1.log" 2>&1) ||
    fail "qox-run WOBEdit $2 ended with $?: $(cat "$work/$1.log")"
  mv "$home/.local/share/qox/start.png" "$work/$1.png"
}
snap_wobedit plain
snap_wobedit relative icons/face.wob
snap_wobedit absolute "$work/elsewhere/icons/face.wob"
cmp -s "$work/relative.png" "$work/absolute.png" || fail "qox-run WOBEdit: a relative file is not the absolute one"
cmp -s "$work/plain.png" "$work/relative.png" && fail "qox-run WOBEdit icons/face.wob shows no icon"
(cd "$work/elsewhere" && HOME="$home" QOX_BACKEND=headless QOX_SCRIPT=end.qs timeout 60 "$run" WOBEdit GONE.WOB \
  >"$work/gone.log" 2>&1)
[ $? -eq 2 ] || fail "qox-run WOBEdit GONE.WOB did not end with run-time error 2: $(cat "$work/gone.log")"
grep -qF "open GONE.WOB: file not found (looked for $home/.local/share/qox/GONE.WOB)" "$work/gone.log" ||
  fail "qox-run WOBEdit GONE.WOB: no cause in the working directory: $(cat "$work/gone.log")"
ok "qox-run hands WOBEdit the file named from where it starts"
# An upgrade: the installed font and theme change. The font qox-run copied
# and nobody touched is renewed; the theme the user edited stays theirs.
data="$home/.local/share/qox"
cp "$work/edited.ini" "$data/theme.ini"
printf '\0\0\0\0' >>"$prefix/share/qox/BITMAPS.FNT"
echo "; upgraded" >>"$prefix/share/qox/theme.ini"
printf 'mine' >"$data/wallpaper.pcx.user"
(cd "$work/elsewhere" && env -u XDG_DATA_HOME -u QOX_RUN_DIR HOME="$home" QOX_BACKEND=headless \
  QOX_SCRIPT="$work/elsewhere/end.qs" timeout 60 "$run" "$first" >"$work/upgrade.log" 2>&1) ||
  fail "qox-run $first after the upgrade: $(cat "$work/upgrade.log")"
cmp -s "$prefix/share/qox/BITMAPS.FNT" "$data/BITMAPS.FNT" || fail "qox-run did not renew the font it copied"
cmp -s "$work/edited.ini" "$data/theme.ini" || fail "qox-run replaced the theme the user edited"
[ "$(cat "$data/wallpaper.pcx.user")" = mine ] || fail "qox-run touched a file of the user's own"
ls -A "$data" | grep -q 'qox-run-new' && fail "qox-run left a temporary"
ok "qox-run renews the assets it copied after an upgrade and keeps those the user changed"

passed=1
echo "passed"
