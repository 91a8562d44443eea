#!/usr/bin/env bash
# Runs every benchmark of a build directory (make bench passes it as $1).
set -euo pipefail
build_dir=${1:-build}
exec "$build_dir/bench/karvel_benchmarks" --benchmark_counters_tabular=true "${@:2}"
