#!/usr/bin/env bash
# One keystroke in the block editor of the real program against parseBlocks +
# serializeBlocks of the same document, alternating, in one session under Xvfb.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
RUNS="${RUNS:-40}" exec bash "$here/../lib/desktop-session.sh" "$here/keystroke.mjs"
