#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Debian packages as `cpack -G DEB` makes them from the build, taken
# apart and checked the way a desktop meets them:
#   - qox, qox-dev and qox-doc: the version of CHANGELOG.md's newest
#     release, a description, the run-time dependencies of what the
#     programs link (qox-dev: qox of the same version and the -dev
#     packages), every file under /usr, a machine-readable copyright, and
#     lintian with every tag (info, pedantic, experimental) finding no
#     error or warning and no hardening or unstripped tag;
#   - the commands on the PATH named qox-*, each with a man page that
#     man -l renders, every option it names one the command's source
#     takes; the thumbnailer loading no SDL2 or X11; the libraries in
#     /usr/lib/MULTIARCH; the HTML reference in qox-doc;
#   - WOBEdit's metainfo valid under appstreamcli;
#   - the menu entries valid under desktop-file-validate, each starting an
#     installed program through qox-run, the window programs' with their
#     window class, with its icon in every hicolor size (48 too), scaled
#     from the 32 x 32 one;
#   - the WOB file type, read by update-mime-database: the glob and the
#     header line as magic;
#   - the thumbnailer's own command line run on a WOB of this test's making
#     at the sizes a file manager asks: a PNG of the icon's pixels;
#   - WOBEdit's entry with a file, as a double click starts it: the icon is
#     on the editor's grid.
#
#   test_deb.sh BUILD_DIR SOURCE_DIR sdl|no-sdl
#
# (sdl: the build has the desktop backend, so qox depends on SDL2.)
#
# Exit 0 when it passes, 1 when it fails, 77 (skipped) when a tool it needs
# is missing (scripts/setup.sh installs them). The scratch directory is kept
# on a failure.
set -uo pipefail

build="$1" source="$2" backend="${3:-no-sdl}"
python=""
for candidate in /usr/bin/python3 python3; do
  if "$candidate" -c 'import PIL.Image' 2>/dev/null; then python="$candidate"; break; fi
done
for tool in cpack dpkg-deb dpkg-shlibdeps lintian desktop-file-validate update-mime-database man appstreamcli \
  readelf; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is missing (bash scripts/setup.sh installs it)"; exit 77; }
done
[ -n "$python" ] || { echo "SKIP: no python3 with PIL (Debian package python3-pil)"; exit 77; }

work="$(mktemp -d "${TMPDIR:-/tmp}/qox-deb.XXXXXX")" || exit 1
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

# The packages hold the API reference: built first, as the deb target does.
cmake --build "$build" --target api_docs >"$work/api_docs.log" 2>&1 ||
  fail "building the API reference: $(tail -20 "$work/api_docs.log")"
# Into a directory of the test's own, so that build/packages stays as it was.
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/packages" >"$work/cpack.log" 2>&1 ||
  fail "cpack -G DEB: $(cat "$work/cpack.log")"
version="$(sed -n 's/^## \[\([0-9]*\.[0-9]*\.[0-9]*\)\].*/\1/p' "$source/CHANGELOG.md" | head -n 1)"
[ -n "$version" ] || fail "CHANGELOG.md lists no release"
arch="$(dpkg --print-architecture)"
deb="$work/packages/qox_${version}_${arch}.deb"
dev="$work/packages/qox-dev_${version}_${arch}.deb"
doc="$work/packages/qox-doc_${version}_all.deb"
[ -f "$deb" ] && [ -f "$dev" ] && [ -f "$doc" ] || fail "no qox, qox-dev and qox-doc $version: $(ls "$work/packages")"
ok "cpack -G DEB made qox, qox-dev and qox-doc $version"

# The control fields.
field() { dpkg-deb -f "$1" "$2"; }
for package in "$deb" "$dev" "$doc"; do
  [ "$(field "$package" Version)" = "$version" ] || fail "${package##*/}: Version $(field "$package" Version)"
  description="$(field "$package" Description)"
  [ "$(printf '%s\n' "$description" | wc -l)" -ge 3 ] || fail "${package##*/}: no long description: $description"
  dpkg-deb -c "$package" | awk '{print $6}' | grep -v -e '^\./$' -e '^\./usr/' >"$work/outside.txt"
  [ -s "$work/outside.txt" ] && fail "${package##*/}: files outside /usr: $(head "$work/outside.txt")"
done
depends="$(field "$deb" Depends)"
needed=(libc6 libstdc++6 libpng16-16)
[ "$backend" = sdl ] && needed+=(libsdl2-2.0-0)
for library in "${needed[@]}"; do
  [[ ", $depends," == *", $library "* ]] || fail "qox does not depend on $library: $depends"
done
dev_depends="$(field "$dev" Depends)"
[[ "$dev_depends" == *"qox (= $version)"* && "$dev_depends" == *libpng-dev* ]] ||
  fail "qox-dev does not depend on qox (= $version) and libpng-dev: $dev_depends"
ok "versions, descriptions and dependencies ($depends)"

lintian --display-info --pedantic --display-experimental --fail-on error,warning "$deb" "$dev" "$doc" \
  >"$work/lintian.log" 2>&1 || fail "lintian: $(cat "$work/lintian.log")"
grep -E '^[EW]:|hardening|unstripped' "$work/lintian.log" && fail "lintian: $(cat "$work/lintian.log")"
ok "lintian with every tag finds no error, warning, hardening or unstripped tag ($(grep -c '^[IPX]:' \
  "$work/lintian.log") infos, pedantic and experimental)"

root="$work/root"
for package in "$deb" "$dev" "$doc"; do
  dpkg-deb -x "$package" "$root" || fail "dpkg-deb -x ${package##*/}"
done
share="$root/usr/share"
multiarch="$(dpkg-architecture -qDEB_HOST_MULTIARCH)"
for file in usr/bin/qox-run usr/bin/qox-pcxtool usr/libexec/qox/WOBEdit usr/libexec/qox/dos/command \
  usr/libexec/qox/dos/tpc usr/share/qox/BITMAPS.FNT usr/share/qox-setup/QOX/qox.pas \
  usr/share/doc/qox/copyright usr/share/doc/qox/changelog.gz usr/share/doc/qox-doc/copyright \
  usr/share/doc/qox/html/index.html "usr/lib/$multiarch/libqox_platform.a" "usr/lib/$multiarch/pkgconfig/qox.pc" \
  "usr/lib/$multiarch/cmake/qox/qoxConfig.cmake"; do
  [ -f "$root/$file" ] || fail "the packages hold no /$file"
done
dpkg-deb -c "$doc" >"$work/doc-files.txt" && grep -q '/usr/share/doc/qox/html/index.html$' "$work/doc-files.txt" ||
  fail "qox-doc holds no HTML reference"
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  "$root/usr/share/doc/qox/copyright" && grep -q '^License: Expat' "$root/usr/share/doc/qox/copyright" ||
  fail "the copyright is not machine-readable with the MIT licence"
ok "the files in place: the libraries in /usr/lib/$multiarch, the HTML reference in qox-doc"

# The PATH: qox-* only, each with its man page; the options a page names
# are ones its command's source takes (a case of qox-run's loop, a string
# the tool compares).
declare -A command_source=([qox-run]=tools/qox-run.in [qox-pcxtool]=tools/pcxtool.cpp
  [qox-showcase]=tools/showcase.cpp)
takes_option() {  # takes_option SOURCE_FILE OPTION
  case "$1" in
    *.in) grep -qE -- "(^|[ |])$2( \||\))" "$source/$1" ;;
    *) grep -qF -- "\"$2\"" "$source/$1" "$source/tools/tool_options.h" ;;
  esac
}
for command in "$root"/usr/bin/*; do
  name="${command##*/}"
  [[ "$name" == qox-* ]] || fail "/usr/bin/$name: not named qox-*"
  page="$share/man/man1/$name.1.gz"
  [ -f "$page" ] || fail "no man page for $name"
  LANG=C MANWIDTH=200 man --warnings -l "$page" >"$work/$name.txt" 2>"$work/$name.man.log" ||
    fail "man -l $name: $(cat "$work/$name.man.log")"
  [ -s "$work/$name.man.log" ] && fail "man -l $name warns: $(cat "$work/$name.man.log")"
  grep -q "^NAME" "$work/$name.txt" && grep -q "$name" "$work/$name.txt" || fail "the man page of $name: $(head "$work/$name.txt")"
  source_file="${command_source[$name]:-}"
  [ -n "$source_file" ] || fail "$name: the test knows no source for it"
  options=0
  while IFS= read -r option; do
    takes_option "$source_file" "$option" || fail "the man page of $name names $option, which $source_file does not take"
    options=$((options + 1))
  done < <(grep -oE -- '(^|[^[:alnum:]-])--?[[:alpha:]][[:alnum:]-]*' "$work/$name.txt" | sed 's/^[^-]*//' | sort -u)
  echo "      $name(1): $options options, each taken"
done
ok "the commands are qox-*, each with a man page whose options it takes"
for tool in "$root"/usr/bin/qox-pcxtool "$root"/usr/bin/qox-showcase; do
  readelf -d "$tool" | grep -E 'NEEDED.*(SDL|X11|asound|pulse)' && fail "${tool##*/} loads the desktop backend's libraries"
done
ok "the tools load no SDL2, X11 or sound library"

metainfo="$share/metainfo/org.example.qox.wobedit.metainfo.xml"
appstreamcli validate --pedantic --no-net "$metainfo" >"$work/appstream.log" 2>&1 ||
  fail "appstreamcli validate: $(cat "$work/appstream.log")"
grep -q '<launchable type="desktop-id">qox-wobedit.desktop</launchable>' "$metainfo" || fail "the metainfo launches no qox-wobedit.desktop"
ok "WOBEdit's metainfo passes appstreamcli validate"

# The menu entries, their programs and icons.
declare -A terminal=([qox-wobedit]=false [qox-keyboard]=false [qox-sinewave]=false [qox-setup]=true)
declare -A program=([qox-wobedit]=WOBEdit [qox-keyboard]=keyboard [qox-sinewave]=sinewave [qox-setup]=setup)
entry_key() { sed -n "s/^$2=//p" "$1" | head -n 1; }
for name in "${!terminal[@]}"; do
  entry="$share/applications/$name.desktop"
  [ -f "$entry" ] || fail "no menu entry $name.desktop"
  desktop-file-validate "$entry" >"$work/validate.log" 2>&1 || fail "$name.desktop: $(cat "$work/validate.log")"
  exec_line="$(entry_key "$entry" Exec)"
  read -r launcher started _ <<<"$exec_line"
  [ "$launcher" = qox-run ] && [ "$started" = "${program[$name]}" ] || fail "$name.desktop: Exec=$exec_line"
  [ -x "$root/usr/libexec/qox/$started" ] || fail "$name.desktop starts $started, which is not installed"
  [ "$(entry_key "$entry" Terminal)" = "${terminal[$name]}" ] || fail "$name.desktop: Terminal is not ${terminal[$name]}"
  [ "$(entry_key "$entry" Icon)" = "$name" ] || fail "$name.desktop: Icon=$(entry_key "$entry" Icon)"
  # The programs' windows are of the class qox-PROGRAM (the desktop backend).
  if [ "${terminal[$name]}" = false ]; then
    [ "$(entry_key "$entry" StartupWMClass)" = "$name" ] || fail "$name.desktop: StartupWMClass is not $name"
  fi
done
wobedit_entry="$share/applications/qox-wobedit.desktop"
[ "$(entry_key "$wobedit_entry" Exec)" = "qox-run WOBEdit %f" ] || fail "WOBEdit's entry takes no file"
[ "$(entry_key "$wobedit_entry" MimeType)" = "image/x-qox-wob;" ] || fail "WOBEdit's entry opens no WOB file"
"$python" - "$share/icons/hicolor" "${!terminal[@]}" <<'PY' || fail "the menu icons"
import sys
from PIL import Image
base, names = sys.argv[1], sys.argv[2:]
for name in names:
    small = Image.open(f"{base}/32x32/apps/{name}.png")
    icon = [[small.getpixel((x, y)) for x in range(32)] for y in range(32)]
    assert len({p for row in icon for p in row}) > 2, f"{name}: a blank icon"
    for size in (16, 32, 48, 64, 128, 256):
        png = Image.open(f"{base}/{size}x{size}/apps/{name}.png")
        assert png.size == (size, size), f"{name}: {png.size} in {size}x{size}"
        assert png.getpalette() == small.getpalette(), f"{name} {size}: another palette"
        for y in range(size):
            for x in range(size):
                assert png.getpixel((x, y)) == icon[y * 32 // size][x * 32 // size], f"{name} {size}: pixel {x}, {y}"
PY
ok "four menu entries, valid, started through qox-run, each with its icon in 16 to 256 pixels and 48"

# The file type, as the desktop's database takes it in.
mkdir -p "$work/mime"
cp -r "$share/mime/packages" "$work/mime/"
update-mime-database "$work/mime" >"$work/mime.log" 2>&1 || fail "update-mime-database: $(cat "$work/mime.log")"
[ -f "$work/mime/image/x-qox-wob.xml" ] || fail "update-mime-database made no image/x-qox-wob"
grep -q ':image/x-qox-wob:\*\.wob' "$work/mime/globs2" || fail "no *.wob glob: $(cat "$work/mime/globs2")"
grep -q 'image/x-qox-wob' "$work/mime/magic" && grep -qa $'32x32x256\r' "$work/mime/magic" ||
  fail "no magic for the header line 32x32x256"
ok "the WOB file type: *.wob and its header line"

# The thumbnailer: its command with the file manager's %s, %i and %o.
thumbnailer="$share/thumbnailers/qox-wob.thumbnailer"
[ -f "$thumbnailer" ] || fail "no thumbnailer"
[ "$(entry_key "$thumbnailer" MimeType)" = "image/x-qox-wob;" ] || fail "the thumbnailer is not for WOB files"
[ -x "$root/usr/bin/$(entry_key "$thumbnailer" TryExec)" ] || fail "the thumbnailer's TryExec is not installed"
thumb_exec="$(entry_key "$thumbnailer" Exec)"
"$python" - "$work/own.wob" <<'PY' || fail "writing the test's WOB"
import sys
rows = [bytes((3 * x + 7 * y + 1) % 256 for x in range(32)) for y in range(32)]
with open(sys.argv[1], "wb") as f:
    f.write(b"32x32x256\r\n" + b"".join(row + b"|\r\n" for row in rows))
PY
for size in 256 128 100 48 16; do
  read -r -a command <<<"$thumb_exec"
  for i in "${!command[@]}"; do
    case "${command[$i]}" in
      %s) command[$i]="$size" ;;
      %i) command[$i]="$work/own.wob" ;;
      %o) command[$i]="$work/thumb-$size.png" ;;
    esac
  done
  (PATH="$root/usr/bin:$PATH" "${command[@]}" >"$work/thumb.log" 2>&1) ||
    fail "the thumbnailer at $size: ${command[*]}: $(cat "$work/thumb.log")"
done
"$python" - "$work" <<'PY' || fail "the thumbnails"
import sys
from PIL import Image
work = sys.argv[1]
for asked, side in ((256, 256), (128, 128), (100, 96), (48, 32), (16, 16)):
    png = Image.open(f"{work}/thumb-{asked}.png")
    assert png.size == (side, side), f"{asked}: {png.size}"
    for y in range(side):
        for x in range(side):
            sx, sy = x * 32 // side, y * 32 // side
            assert png.getpixel((x, y)) == (3 * sx + 7 * sy + 1) % 256, f"{asked}: pixel {x}, {y}"
PY
ok "the thumbnailer writes the icon's pixels at 256, 128, 100, 48 and 16"

# A double click on a WOB file: the entry's command with the file's path,
# from the packaged qox-run, in a home of its own.
home="$work/home"
mkdir -p "$home" "$work/Pictures"
cp "$work/own.wob" "$work/Pictures/Double Click.wob"
printf 'move 600 450\nsnap start.png\nkey Esc\n' >"$work/snap.qs"
read -r -a command <<<"$(entry_key "$wobedit_entry" Exec)"
command=("${command[@]/\%f/$work/Pictures/Double Click.wob}")
(cd / && env -u XDG_DATA_HOME -u QOX_RUN_DIR -u QOX_RECORD -u QOX_WAV HOME="$home" PATH="$root/usr/bin:$PATH" \
  QOX_BACKEND=headless QOX_SCRIPT="$work/snap.qs" timeout 60 "${command[@]}" >"$work/wobedit.log" 2>&1) ||
  fail "${command[*]} ended with $?: $(cat "$work/wobedit.log")"
"$python" - "$home/.local/share/qox/start.png" <<'PY' || fail "WOBEdit does not show the double-clicked icon"
import sys
from PIL import Image
snap = Image.open(sys.argv[1])
# Cell (x, y) of the grid: 10 pixels square from the window's (20, 20) plus
# (5, 50) plus 10 (x, y); its middle shows the icon's pixel.
for y in range(1, 33):
    for x in range(1, 33):
        got = snap.getpixel((25 + 10 * x + 5, 70 + 10 * y + 5))
        assert got == (3 * (x - 1) + 7 * (y - 1) + 1) % 256, f"cell {x}, {y}: {got}"
PY
ok "WOBEdit's entry opens the file it is given"

passed=1
echo "passed"
