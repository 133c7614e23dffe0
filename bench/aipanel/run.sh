#!/usr/bin/env bash
# The AI image panel's log under a burst of lines, against a plain list (Chromium).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$(dirname "$here")")
cd "$root"
BUILD=$(readlink -f "${BUILD:-$root/build}") node "$here/run.mjs"
