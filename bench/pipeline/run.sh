#!/usr/bin/env bash
# A pipeline run's line throughput and live delay, each against reading the
# same child's output straight from its pipe, in the same run.
set -euo pipefail
build=${BUILD:-build}
"$build/bench/pipeline_bench" "${RUNS:-9}"
