#!/usr/bin/env bash
# Runs one node benchmark script against the program in a private home under
# Xvfb and its own D-Bus session: bash desktop-session.sh SCRIPT (BUILD, RUNS
# and the script's own settings come from the environment; BENCH_WORK is a
# scratch folder inside that home).
set -euo pipefail
build=${BUILD:-build}
home=$(mktemp -d /tmp/velmora-bench.XXXXXX)
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/run"
export HOME="$home" XDG_RUNTIME_DIR="$home/run" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
  XDG_CONFIG_HOME="$home/config" NO_AT_BRIDGE=1 VELMORA_BINARY=$(readlink -f "$build/korvelle") \
  BENCH_WORK="$home/work"
xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- node "$1"
