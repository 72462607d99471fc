#!/usr/bin/env bash
# The two files every Debian package keeps in /usr/share/doc/PACKAGE/:
# changelog.gz, the releases of CHANGELOG.md in Debian's changelog format
# (newest first, the Unreleased section left out), and copyright, the
# project's notice and the assets' licences.
#
#   debian-docs.sh CHANGELOG.md LICENSES.md "NAME <ADDRESS>" OUTPUT_DIR
set -euo pipefail

changelog="$1" licences="$2" maintainer="$3" out="$4"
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

{
  cat <<NOTICE
QOX: a graphics and windowing library for 256-colour super-VGA modes,
with its programs, on an emulated DOS PC.

Copyright: the QOX developers

Everything in this package is made by the QOX project, from its own
sources, except the glyphs of the font file /usr/share/qox/BITMAPS.FNT,
which the build takes from Debian's console fonts. Their origins and
licences follow.

NOTICE
  cat "$licences"
} >"$out/copyright"
