#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every tool of the build, installed or not, answers --version with
# "NAME VERSION" and --help with a usage line on stdout, both exit 0.
#
#   test_tool_options.sh VERSION TOOL...
set -uo pipefail
version="$1"
shift
failed=0
for tool in "$@"; do
  name="${tool##*/}"
  out="$("$tool" --version 2>&1)"
  rc=$?
  if [ "$rc" -ne 0 ] || [ "$out" != "$name $version" ]; then
    echo "FAILED: $name --version: exit $rc, '$out'"
    failed=1
  fi
  out="$("$tool" --help 2>/dev/null)"
  rc=$?
  if [ "$rc" -ne 0 ] || [[ "$out" != usage:* ]]; then
    echo "FAILED: $name --help: exit $rc, '${out%%$'\n'*}'"
    failed=1
  fi
  [ "$failed" = 0 ] && echo "ok    $name"
done
exit "$failed"
