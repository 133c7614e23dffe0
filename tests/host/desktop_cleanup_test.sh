#!/usr/bin/env bash
# tests/e2e/desktop.sh leaves no temporary HOME behind: run it on a selection
# that names no test file, in a TMPDIR of its own, and look what is left.
#
#   bash tests/host/desktop_cleanup_test.sh KORVELLE_BINARY
set -uo pipefail
binary=${1:?usage: desktop_cleanup_test.sh KORVELLE_BINARY}
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
TMPDIR=$tmp bash "$here/../e2e/desktop.sh" "$binary" no-such-desktop-test >"$tmp.log" 2>&1
rc=$?
left=$(ls -A "$tmp")
rm -f "$tmp.log"
if [ $rc -ne 0 ]; then echo "FAILED: desktop.sh exited $rc"; exit 1; fi
if [ -n "$left" ]; then echo "FAILED: left behind in TMPDIR: $left"; exit 1; fi
echo "desktop.sh left nothing behind"
