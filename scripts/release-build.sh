#!/usr/bin/env bash
# The build a user or packager starts (docs/building.md: Release, no tests)
# with warnings as errors: with g++ at -O2 and at -O3, with clang++ at -O3.
# Only the library and the tool are built: a warning there fails the test
# command. The build folders are build-release-gcc-O2, build-release-gcc-O3
# and build-release-clang-O3.
set -euo pipefail
cd "$(dirname "$0")/.."

for build in g++:gcc:-O2 g++:gcc:-O3 clang++:clang:-O3; do
  IFS=: read -r cxx cc level <<<"$build"
  build_dir="build-release-${cc}${level}"
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZRZ_WERROR=ON \
    -DZRZ_BUILD_TESTS=OFF -DZRZ_BUILD_BENCHMARKS=OFF \
    -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_C_COMPILER="$cc" \
    -DCMAKE_CXX_FLAGS_RELEASE="$level -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="$level -DNDEBUG" >/dev/null
  cmake --build "$build_dir" --target zrz20t zrz20t_static xnv2wk1
done
