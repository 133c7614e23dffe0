#!/usr/bin/env bash
# Copy for a platform of a 1 MB article in the real program: a click on the
# preview's copy button to the clipboard filled (the host has the HTML and the
# status line says so), against markdown-it + highlight.js rendering the same
# text in the same page, alternating, in one session under Xvfb.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$(dirname "$here")")
out=$(readlink -f "${BUILD:-$root/build}")/bench-copy
(cd "$root" && BENCH_OUT="$out" npx vite build --config "$here/vite.config.ts")
BENCH_REFERENCE="$out/reference.js" RUNS="${RUNS:-10}" exec bash "$here/../lib/desktop-session.sh" "$here/copy.mjs"
