#!/usr/bin/env bash
# The long-image rasteriser in the real engine: rasterizeHtml of a 20 KB and a
# 60 KB article against the engine's own decode and read-back of the same
# finished SVG, alternating, in one session of the program under Xvfb.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
RUNS="${RUNS:-12}" exec bash "$here/../lib/desktop-session.sh" "$here/rasterize.mjs"
