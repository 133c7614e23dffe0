#!/usr/bin/env bash
# A panorama long-image export of 30 local 1 MB pictures against reading the
# same files with readLocalImageAsDataUrl alone, alternating, in one session
# of the program under Xvfb.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
RUNS="${RUNS:-10}" exec bash "$here/../lib/desktop-session.sh" "$here/export.mjs"
