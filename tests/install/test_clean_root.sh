#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Debian packages in a clean Debian bookworm root, as on a fresh
# machine: debootstrap makes the root from the Debian archive, apt installs
# the three packages there with what they depend on, and then, in a fresh
# user's account:
#   - every command on the PATH has its man page (man -w) and answers
#     --version;
#   - the menu's "QOX Setup" entry, its command as the entry names it, runs
#     the whole dialogue to "ENJOY USING QOX!" and leaves the compiled
#     sources in ~/.local/share/qox/LIB;
#   - each window program starts through qox-run, headless under a script;
#   - the HTML reference belongs to qox-doc;
#   - WOBEdit's metainfo passes appstreamcli validate;
#   - apt-get remove --purge, as docs/installing.md says, leaves none of
#     the packages' files.
#
#   bash tests/install/test_clean_root.sh BUILD_DIR [ROOT_DIR]
#
# Slow (a few minutes, mostly debootstrap) and needs root, debootstrap and
# the network to the Debian archive, so it is no ctest case. ROOT_DIR is
# kept for a second run (debootstrap is skipped when it holds a root).
# Exit 0 when it passes, 1 when it fails.
set -uo pipefail

build="$1"
root="${2:-${TMPDIR:-/tmp}/qox-bookworm}"
mirror="${QOX_DEBIAN_MIRROR:-http://deb.debian.org/debian}"
fail() {
  echo "FAILED: $*"
  exit 1
}
ok() { echo "ok    $*"; }
[ "$(id -u)" -eq 0 ] || fail "run it as root (debootstrap and chroot)"
command -v debootstrap >/dev/null || fail "debootstrap is missing (Debian package debootstrap)"

packages=()
for name in qox qox-dev qox-doc; do
  deb="$(ls "$build"/packages/"$name"_*.deb 2>/dev/null | head -n 1)"
  [ -n "$deb" ] || fail "no $name package in $build/packages (cmake --build $build --target deb)"
  packages+=("$deb")
done

if [ ! -x "$root/usr/bin/apt-get" ]; then
  debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.debootstrap.log" 2>&1 ||
    fail "debootstrap: $(tail -20 "$root.debootstrap.log")"
fi
ok "a bookworm root in $root"

in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }
mount -t proc proc "$root/proc" 2>/dev/null
trap 'umount "$root/proc" 2>/dev/null' EXIT
rm -rf "$root/tmp/qox" && mkdir -p "$root/tmp/qox"
cp "${packages[@]}" "$root/tmp/qox/"
in_root apt-get update -q >"$root.apt.log" 2>&1 || fail "apt-get update: $(tail "$root.apt.log")"
# A root kept from an earlier run: those packages out first, so these go in.
in_root env DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y -q qox-doc qox-dev qox >>"$root.apt.log" 2>&1
# man-db and appstream only for the checks below.
in_root_debs=()
for deb in "${packages[@]}"; do in_root_debs+=("/tmp/qox/${deb##*/}"); done
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q man-db appstream "${in_root_debs[@]}" \
  >>"$root.apt.log" 2>&1 || fail "apt-get install: $(tail -30 "$root.apt.log")"
for name in qox qox-dev qox-doc; do
  in_root dpkg-query -W -f='${Status}\n' "$name" | grep -q 'install ok installed' || fail "$name is not installed"
done
ok "apt installed qox, qox-dev and qox-doc with their dependencies"

in_root id tester >/dev/null 2>&1 || in_root useradd --create-home --shell /bin/bash tester ||
  fail "useradd tester"
as_user() { chroot --userspec=tester:tester "$root" env -i PATH=/usr/bin:/bin HOME=/home/tester LANG=C.UTF-8 \
  bash -c "cd ~ && $1"; }
rm -rf "$root/home/tester/.local"

for command in "$root"/usr/bin/qox-*; do
  name="${command##*/}"
  as_user "man -w $name" >/dev/null 2>&1 || fail "no man page for $name"
  as_user "$name --version" | grep -q "^$name " || fail "$name --version"
done
ok "every command has its man page: $(cd "$root/usr/bin" && echo qox-*)"

entry="$root/usr/share/applications/qox-setup.desktop"
exec_line="$(sed -n 's/^Exec=//p' "$entry")"
printf 'C:\\tp\nC:\\LIB\nYA:\n YY ' >"$root/home/tester/answers"
as_user "QOX_PAUSE_UNIT_US=1 timeout 120 $exec_line < answers" >"$root.setup.log" 2>&1 ||
  fail "$exec_line: $(tail -20 "$root.setup.log")"
grep -q "ENJOY USING QOX!" "$root.setup.log" || fail "the installer did not finish: $(tail -20 "$root.setup.log")"
for file in QOX/qox.pas QOX/qox.TPU vesa256.TPU WOBEdit.EXE cdplayer.EXE; do
  [ -f "$root/home/tester/.local/share/qox/LIB/$file" ] || fail "the installer left no LIB/$file"
done
ok "the menu's QOX Setup ($exec_line) ran to ENJOY USING QOX! in a fresh account"

printf 'snap start.png\nkey Esc\n' >"$root/home/tester/end.qs"
for program in WOBEdit keyboard sinewave; do
  as_user "QOX_BACKEND=headless QOX_SCRIPT=end.qs timeout 60 qox-run $program" >"$root.$program.log" 2>&1 ||
    fail "qox-run $program: $(tail "$root.$program.log")"
  [ -s "$root/home/tester/.local/share/qox/start.png" ] || fail "qox-run $program: no snap"
  rm "$root/home/tester/.local/share/qox/start.png"
done
ok "WOBEdit, keyboard and sinewave start through qox-run"

[ "$(in_root dpkg -S /usr/share/doc/qox/html/index.html | cut -d: -f1)" = qox-doc ] ||
  fail "the HTML reference is not qox-doc's"
ok "the HTML reference is in qox-doc"

in_root appstreamcli validate --no-net /usr/share/metainfo/org.example.qox.wobedit.metainfo.xml \
  >"$root.appstream.log" 2>&1 || fail "appstreamcli validate: $(cat "$root.appstream.log")"
ok "appstreamcli validate passes"

# Uninstalling as docs/installing.md says leaves nothing of the packages.
in_root env DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y -q qox-doc qox-dev qox >>"$root.apt.log" 2>&1 ||
  fail "apt-get remove: $(tail -20 "$root.apt.log")"
for path in usr/bin/qox-run usr/libexec/qox usr/share/qox usr/share/qox-setup usr/share/doc/qox \
  usr/share/applications/qox-wobedit.desktop usr/share/man/man1/qox-run.1.gz; do
  [ -e "$root/$path" ] && fail "/$path is left after apt-get remove --purge"
done
ok "apt-get remove --purge qox-doc qox-dev qox leaves none of their files"
echo "passed"
