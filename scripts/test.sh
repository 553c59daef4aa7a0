#!/usr/bin/env bash
# Sets up, builds with g++ and clang++, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-debian.sh
BUILD_DIR=build scripts/build.sh -DCMAKE_CXX_COMPILER=g++ -DCMAKE_C_COMPILER=gcc
BUILD_DIR=build-clang scripts/build.sh -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang
ctest --test-dir build --output-on-failure -j "$(nproc)"
ctest --test-dir build-clang --output-on-failure -j "$(nproc)"
