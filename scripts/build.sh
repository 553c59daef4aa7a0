#!/usr/bin/env bash
# Configures and builds into build/ (or the directory given as BUILD_DIR),
# with warnings as errors.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${BUILD_DIR:-build}"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
  -DZRZ_WERROR=ON "$@" >/dev/null
cmake --build "$build_dir"
