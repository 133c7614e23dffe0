#!/usr/bin/env bash
# Saving a 10 MB document through write_text_file_cmd against cp + sync of the
# same file, in the same run (set BENCH_DIR to measure on another file system).
set -euo pipefail
build=${BUILD:-build}
"$build/bench/save_bench" "${RUNS:-15}"
