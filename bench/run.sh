#!/usr/bin/env bash
# Runs the benchmarks that exist and prints their figures. Not part of `make test`.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${BUILD:-$root/build}
for b in "$here"/*/run.sh; do
  echo "== $(basename "$(dirname "$b")")"
  BUILD="$build" bash "$b" || echo "(failed: $b)"
done
if ls "$here"/*/*.perf.ts >/dev/null 2>&1; then
  (cd "$root" && npx vitest run --config bench/vitest.config.ts)
fi
