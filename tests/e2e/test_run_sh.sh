#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# scripts/run.sh as a newcomer meets it, without a display, on an existing
# build (QOX_RUN_BUILT): the run directory gets the assets and nothing of
# CMake's, and the pictures named at the end are this run's only: neither a
# picture an earlier run left nor one its script did not write, and nothing
# else but the demonstration's saved icon; the other demonstrations, run
# as QOX_MAIN_PROGRAM, end by their own scripts; and the example scripts of
# scripts/examples/ run as the README says.
#
#   test_run_sh.sh RUN_SH BUILD_DIR
set -uo pipefail

run_sh="$1" build="$2"
work="$(mktemp -d "${TMPDIR:-/tmp}/qox-run-sh.XXXXXX")" || exit 1
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAILED: $*"
  exit 1
}
run() { (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u QOX_BACKEND -u QOX_WAV QOX_RUN_BUILT="$build" "$@" bash "$run_sh"); }

# An earlier run's pictures: one the demonstration writes again, one it
# does not.
demo_script="$(dirname "$run_sh")/demo.script"
mapfile -t demo_snaps < <(awk 'tolower($1) == "snap" { print $2 }' "$demo_script")
[ "${#demo_snaps[@]}" -gt 0 ] || fail "$demo_script names no snap"
mkdir -p "$work/qox-run"
echo "not a picture" >"$work/qox-run/${demo_snaps[0]}"
echo "not a picture" >"$work/qox-run/demo-earlier.png"

out="$(run env -u QOX_SCRIPT 2>&1)" || fail "run.sh without a display ended with $?: $out"
listed="$(grep '^picture: ' <<<"$out" | sed 's/^picture: //')"
expected="$(printf "$work/qox-run/%s\n" "${demo_snaps[@]}")"
[ "$listed" = "$expected" ] || fail "run.sh named the pictures
$listed
not
$expected"
for snap in "${demo_snaps[@]}"; do
  [ "$(head -c 4 "$work/qox-run/$snap" | od -An -tx1 | tr -d ' ')" = "89504e47" ] ||
    fail "$snap is not a PNG written by this run"
done
# Besides them: the icon the demonstration saves and its screen shot (a PCX).
leftovers="$(cd "$work/qox-run" && ls -A | grep -Eiv '\.(ini|pcx|fnt|png)$' | grep -vx 'DEMO.WOB')"
[ -z "$leftovers" ] || fail "the run directory holds more than assets, pictures and the saved icon: $leftovers"
echo "demonstration: named ${demo_snaps[*]}; the run directory holds only assets, pictures and the saved icon"

# A script of one's own, named relative to where run.sh starts: only its
# snap is named, none of the demonstration's (still there from before).
printf 'wait 10\nsnap mine.png\nkey Esc\n' >"$work/mine.qs"
out="$(run QOX_SCRIPT=mine.qs 2>&1)"
listed="$(grep '^picture: ' <<<"$out" | sed 's/^picture: //')"
[ "$listed" = "$work/qox-run/mine.png" ] || fail "with a script of its own run.sh named: $listed
($out)"
echo "own script: named mine.png only"

# The other programs the README names for QOX_MAIN_PROGRAM: each runs its
# own demonstration and ends with 0, naming its own pictures.
for program in sinewave keyboard; do
  out="$(run env -u QOX_SCRIPT QOX_MAIN_PROGRAM="demos/$program" 2>&1)" ||
    fail "QOX_MAIN_PROGRAM=demos/$program ended with $?: $out"
  mapfile -t snaps < <(awk 'tolower($1) == "snap" { print $2 }' "$(dirname "$run_sh")/demo-$program.script")
  listed="$(grep '^picture: ' <<<"$out" | sed 's/^picture: //')"
  [ "$listed" = "$(printf "$work/qox-run/%s\n" "${snaps[@]}")" ] ||
    fail "QOX_MAIN_PROGRAM=demos/$program named the pictures
$listed"
  echo "QOX_MAIN_PROGRAM=demos/$program: exit code 0, named ${snaps[*]}"
done

# The example scripts, as the README's Scripted runs runs them: in the run
# directory, sinewave ends by itself (exit code 0) and writes every snap.
examples="$(dirname "$run_sh")/examples"
for script in "$examples"/*.qs; do
  name="$(basename "$script")"
  rc=0
  (cd "$work/qox-run" && env -u QOX_BACKEND -u QOX_WAV QOX_SCRIPT="$script" timeout 60 "$build/demos/sinewave" \
    >"$work/$name.out" 2>&1) || rc=$?
  [ "$rc" -eq 0 ] || fail "$name ended with $rc: $(cat "$work/$name.out")"
  while IFS= read -r snap; do
    [ -f "$work/qox-run/$snap" ] || fail "$name did not write $snap"
  done < <(awk 'tolower($1) == "snap" { print $2 }' "$script")
  echo "example $name: exit code 0, its snaps written"
done
