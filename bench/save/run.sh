#!/usr/bin/env bash
# Saving a 10 MB document through the page's bridge (page → host → disk) against
# writing and fsyncing the same bytes in one process, alternating in one run
# (set BENCH_DIR to measure on another file system). The real program under
# Xvfb with a HOME of its own, driven through WebKitWebDriver.
set -euo pipefail
build=${BUILD:-build}
here=$(cd "$(dirname "$0")" && pwd)
home=$(mktemp -d "${TMPDIR:-/tmp}/velmora-bench-save.XXXXXX")
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/run"
export HOME="$home" XDG_RUNTIME_DIR="$home/run" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
  XDG_CACHE_HOME="$home/.cache" NO_AT_BRIDGE=1 VELMORA_BINARY=$(readlink -f "$build/korvelle") RUNS=${RUNS:-15}
status=0
xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- node "$here/bridge.mjs" || status=$?
exit $status
