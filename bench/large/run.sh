#!/usr/bin/env bash
# A 10 MB document: in the real window against a plain text area on the same
# page (open to painted, Ctrl+N to cleared) and the program's memory over five
# open/clear cycles (large.mjs); then what the page keeps of it in Chromium's
# JS heap after collection (heap.mjs). RUNS and DOC_MB change the number of
# runs and the size.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$(dirname "$here")")
build=$(readlink -f "${BUILD:-$root/build}")
# BASE: a base build whose memory sessions alternate with this one's (large.mjs).
if [ -n "${BASE:-}" ]; then export BASE=$(readlink -f "$BASE"); fi
home=$(mktemp -d /tmp/velmora-bench-large.XXXXXX)
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/run"
export HOME="$home" XDG_RUNTIME_DIR="$home/run" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
  XDG_CONFIG_HOME="$home/config" NO_AT_BRIDGE=1 VELMORA_BINARY="$build/korvelle"
cd "$root"
xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- node "$here/large.mjs"
node "$here/heap.mjs"
