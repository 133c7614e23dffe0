#!/usr/bin/env bash
# A 1 MB paste in seven shapes: the longest frame gap with the preview open
# against the preview closed (paste.mjs). RUNS sets the pairs per shape,
# SHAPES (e.g. SHAPES=headings) the shapes run. Then, unless SHAPES is set,
# the preview's first fill of a 1 MB article (fill.mjs; BASE=<another build>
# takes turns with that build).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$(dirname "$here")")
cd "$root"
BUILD=$(readlink -f "${BUILD:-$root/build}") bash "$here/../lib/desktop-session.sh" "$here/paste.mjs"
if [ -z "${SHAPES:-}" ]; then
  BUILD=$(readlink -f "${BUILD:-$root/build}") bash "$here/../lib/desktop-session.sh" "$here/fill.mjs"
fi
