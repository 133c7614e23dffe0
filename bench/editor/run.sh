#!/usr/bin/env bash
# The writing editor's benchmarks: the editor against the library's bare view
# (one page in Chromium), then korvelle against the same page in a Chromium
# app window (whole programs, real key events).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$(dirname "$here")")
build=$(readlink -f "${BUILD:-$root/build}")
home=$(mktemp -d /tmp/velmora-bench-editor.XXXXXX)
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/run"
export HOME="$home" XDG_RUNTIME_DIR="$home/run" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
  XDG_CONFIG_HOME="$home/config" NO_AT_BRIDGE=1 BUILD="$build"
cd "$root"
xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- bash -c "node '$here/run.mjs' && node '$here/peer.mjs'"
