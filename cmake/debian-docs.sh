#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The two files every Debian package keeps in /usr/share/doc/PACKAGE/:
# changelog.gz, the releases of CHANGELOG.md in Debian's changelog format
# (newest first, the Unreleased section left out), and copyright, in
# Debian's machine-readable format (DEP-5): the project's code under the
# MIT licence of LICENSE, and the font file's glyphs under the licences of
# the console fonts they come from (assets/LICENSES.md).
#
#   debian-docs.sh SOURCE_DIR "NAME <ADDRESS>" OUTPUT_DIR
set -euo pipefail

source="$1" maintainer="$2" out="$3"
changelog="$source/CHANGELOG.md"
mkdir -p "$out"

# "## [X.Y.Z] - YYYY-MM-DD" opens a release; "### Kind" becomes "[ Kind ]",
# "- item" a "* item" with its continuation lines under it.
awk -v maintainer="$maintainer" '
  function close_release() {
    if (version != "") {
      cmd = "date -u -R -d " date
      cmd | getline stamp
      close(cmd)
      printf "\n -- %s  %s\n\n", maintainer, stamp
    }
    version = ""
  }
  /^## / {
    close_release()
    if (match($0, /^## \[[0-9]+\.[0-9]+\.[0-9]+\] - [0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]/)) {
      version = $2
      gsub(/\[|\]/, "", version)
      date = $4
      printf "qox (%s) unstable; urgency=medium\n", version
    }
    next
  }
  version == "" { next }
  /^### / { sub(/^### /, ""); printf "\n  [ %s ]\n", $0; next }
  /^- / { sub(/^- /, ""); printf "  * %s\n", $0; next }
  /^  +[^ ]/ { sub(/^ +/, ""); printf "    %s\n", $0; next }
  END { close_release() }
' "$changelog" >"$out/changelog"
[ -s "$out/changelog" ] || { echo "debian-docs.sh: no release in $changelog" >&2; exit 1; }
gzip -9n -f "$out/changelog"

# A licence's text as a DEP-5 field body: each line indented by one blank,
# an empty line as " .".
field_text() { sed -e 's/^[[:space:]]*$/./' -e 's/^/ /'; }
# The text of an indented block of assets/LICENSES.md, from the line after
# the heading given up to the next heading, its four-blank indent removed.
licence_block() {
  awk -v heading="$1" '
    $0 == heading { inside = 1; next }
    inside && /^#/ { exit }
    inside && /^    / { print substr($0, 5); started = 1; next }
    inside && started && /^$/ { print "" }
  ' "$source/assets/LICENSES.md" | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}'
}
mit_text="$(sed -n '/^Permission is hereby granted/,/^SOFTWARE\.$/p' "$source/LICENSE")"
vga_text="$(licence_block '### console-setup-linux' | sed -n '/^Permission is hereby granted/,$p')"
ofl_text="$(licence_block '### Terminus Font (SIL Open Font License 1.1)' | sed -n '/^SIL OPEN FONT LICENSE/,$p')"
[ -n "$mit_text" ] && [ -n "$vga_text" ] && [ -n "$ofl_text" ] ||
  { echo "debian-docs.sh: a licence text is missing from LICENSE or assets/LICENSES.md" >&2; exit 1; }

{
  cat <<HEADER
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: QOX
Upstream-Contact: $maintainer
Comment: QOX is a graphics and windowing library for 256-colour super-VGA
 modes, with its programs, on an emulated DOS PC. Everything is made by the
 project from its own sources, except the glyphs of the font file
 /usr/share/qox/BITMAPS.FNT, which the build takes from Debian's console
 fonts (packages console-setup-linux and console-data); which record of the
 file holds whose glyphs is in assets/LICENSES.md of the sources.

Files: *
Copyright: the QOX developers
License: Expat

Files: usr/share/qox/BITMAPS.FNT
Copyright: the QOX developers (the file, its ordering and fallback glyph)
 2000, 2001 Dmitry Bolkhovityanov (the VGA glyphs of records 1 to 3)
 H. Peter Anvin, Pavel Zaboj (the Latin glyphs of records 5 to 9)
 2010 Dimitar Toshkov Zhekov (the Terminus glyphs of records 7, 10 and 11)
License: public-domain and Expat-VGA and GPL-2 and OFL-1.1
Comment: Records 1 to 4 and 12 come from console-setup-linux, whose fonts
 are "public domain by nature" (the X misc-fixed fonts are public domain);
 the VGA design of records 1 to 3 is under the MIT-style notice below.
 Records 5 to 9 come from console-data, under the GNU General Public
 License version 2; the recipe (bitmaps_fnt.recipe), mkfont and those
 Debian packages are their source. Records 7, 10 and 11 hold glyphs of
 Terminus Font (Reserved Font Name "Terminus Font"), modified and carrying
 no name, under the SIL Open Font License 1.1.

License: Expat
HEADER
  printf '%s\n' "$mit_text" | field_text
  printf '\nLicense: public-domain\n'
  printf ' The console fonts of console-setup-linux are public domain by nature;\n'
  printf ' the X misc-fixed fonts they are made from were donated to the public\n'
  printf ' domain by their authors.\n'
  printf '\nLicense: Expat-VGA\n'
  printf '%s\n' "$vga_text" | field_text
  printf '\nLicense: GPL-2\n'
  printf ' On Debian systems the full text of the GNU General Public License\n'
  printf ' version 2 is in /usr/share/common-licenses/GPL-2.\n'
  printf '\nLicense: OFL-1.1\n'
  printf '%s\n' "$ofl_text" | field_text
} >"$out/copyright"
