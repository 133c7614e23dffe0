#!/usr/bin/env bash
# The board in the real window: a paced drag and a paced pan on a board of
# 1,000 modules against the same on a board of one module, alternating, in one
# session of the program under Xvfb; then the same pan with the minimap shown
# and switched off, and the same drag with the command palette mounted and
# taken out. ONLY=board (or minimap, glide, palette) runs that one alone.
set -euo pipefail
build=${BUILD:-build}
here=$(cd "$(dirname "$0")" && pwd)
home=$(mktemp -d /tmp/velmora-bench.XXXXXX)
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/run"
export HOME="$home" XDG_RUNTIME_DIR="$home/run" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
  XDG_CONFIG_HOME="$home/config" NO_AT_BRIDGE=1 VELMORA_BINARY=$(readlink -f "$build/korvelle") RUNS="${RUNS:-8}"
for bench in board minimap glide palette; do
  [ -n "${ONLY:-}" ] && [ "$ONLY" != "$bench" ] && continue
  xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- node "$here/$bench.mjs"
done
