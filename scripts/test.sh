#!/usr/bin/env bash
# Sets up, builds with g++ and clang++, and runs every test (the Python
# package's among them, in a venv of its own); then the whole
# suite under AddressSanitizer and UndefinedBehaviorSanitizer (LeakSanitizer
# on), the whole suite under ThreadSanitizer, and each fuzz target for
# FUZZ_SECONDS (60 unless given) from its seed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-debian.sh
fuzz_seconds="${FUZZ_SECONDS:-60}"
# A hang guard for every test, not a measure of speed.
test_timeout=300

BUILD_DIR=build scripts/build.sh -DCMAKE_CXX_COMPILER=g++ -DCMAKE_C_COMPILER=gcc
BUILD_DIR=build-clang scripts/build.sh -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang
# The WebAssembly build, beside the page in web/, for the page's test.
scripts/build-wasm.sh
ctest --test-dir build --output-on-failure -j "$(nproc)" --timeout "$test_timeout"
ctest --test-dir build-clang --output-on-failure -j "$(nproc)" --timeout "$test_timeout"

# The Python package: a venv with Debian's packages, the package installed
# from the checkout as docs/python.md says, pytest run outside the tree.
scripts/test-python.sh

# Every report of a sanitizer fails the test that caused it.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

BUILD_DIR=build-asan scripts/build.sh -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
  -DZRZ_SANITIZE=address,undefined -DZRZ_BUILD_FUZZERS=ON
ctest --test-dir build-asan --output-on-failure -j "$(nproc)" --timeout "$test_timeout"

BUILD_DIR=build-tsan scripts/build.sh -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
  -DZRZ_SANITIZE=thread
ctest --test-dir build-tsan --output-on-failure -j "$(nproc)" --timeout "$test_timeout"

# New inputs go to a scratch corpus; the committed seeds stay as they are.
# A crash, leak, hang (10 s for one input) or undefined behaviour ends the
# run with an error and leaves the input in build-asan/fuzz/.
for target in convert stream table reader formula; do
  scratch="$(mktemp -d)"
  build-asan/fuzz/${target}_fuzzer -max_total_time="$fuzz_seconds" -timeout=10 -max_len=16384 \
    -print_final_stats=1 -artifact_prefix="build-asan/fuzz/${target}-" \
    "$scratch" "fuzz/corpus/$target"
  rm -rf "$scratch"
done
