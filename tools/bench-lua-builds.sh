#!/usr/bin/env bash
# Builds karvel on PUC Lua 5.1 (build-puc/) and on LuaJIT (build/), then
# times the script benchmarks of both and the same loops in LÖVE 11.4 in one
# run: tools/bench-lua-builds.sh [rounds]. LÖVE is for this comparison only
# (apt-get install love); it is never a test dependency.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v love >/dev/null; then
  echo "bench-lua-builds: LÖVE 11.4 is not installed (apt-get install love)" >&2
  exit 1
fi
make build
make build BUILD_DIR=build-puc LUA=puc
for dir in build-puc build; do cmake --build "$dir" -j "$(nproc)" --target benchmarks; done
exec tools/with-xvfb.sh tools/with-temp-home.sh python3 tools/bench-lua-builds.py build-puc build "$@"
