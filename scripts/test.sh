#!/usr/bin/env bash
# Sets up, builds with g++ and clang++, and runs every test (the Python
# package's among them, in a venv of its own); then the whole
# suite under AddressSanitizer and UndefinedBehaviorSanitizer (LeakSanitizer
# on), the whole suite under ThreadSanitizer, and each fuzz target on its
# committed corpus and for a fixed count of runs from a fixed seed; last the
# build a packager starts (Release), which must be free of warnings. Nothing
# in it is random: a commit gets the same verdict on every run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-debian.sh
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

# Each fuzz target replays its committed corpus (the seeds, and as
# regression inputs the finds of earlier random runs), then mutates it for a
# fixed count of runs from a fixed seed: some 30 seconds a target. The runs
# depend on the seed alone, since a few paths of the instrumented code
# depend on addresses: the values of compares, which would carry them into
# new inputs, are not used (-use_cmp=0); the addresses are not randomized
# (setarch -R) and the same from checkout to checkout (an environment of
# the run's own and relative paths, whose sizes would move the stack); the
# scratch folder is not read again on a timer (-reload=0). New inputs go to
# that folder (build-asan/fuzz-scratch/); the committed corpus stays as it
# is. A crash, leak, hang (10 s for one input) or undefined behaviour ends
# the run with an error and leaves the input in build-asan/fuzz/. Random
# fuzzing for longer is scripts/fuzz.sh's.
fuzz_seed=1
fixed_run=(env -i PATH=/usr/bin:/bin ASAN_OPTIONS="$ASAN_OPTIONS" UBSAN_OPTIONS="$UBSAN_OPTIONS")
if setarch "$(uname -m)" -R true 2>/dev/null; then
  fixed_run+=(setarch "$(uname -m)" -R)
else
  echo "test.sh: setarch -R is refused here; the fuzz runs keep random addresses" >&2
fi
for target_runs in convert:100000 stream:50000 table:50000 reader:50000 formula:500000; do
  target="${target_runs%%:*}"
  fuzzer="build-asan/fuzz/${target}_fuzzer"
  "$fuzzer" -timeout=10 -artifact_prefix="build-asan/fuzz/${target}-" "fuzz/corpus/$target"/*
  scratch="build-asan/fuzz-scratch/$target"
  rm -rf "$scratch"
  mkdir -p "$scratch"
  "${fixed_run[@]}" "$fuzzer" -seed="$fuzz_seed" -runs="${target_runs#*:}" -use_cmp=0 -reload=0 \
    -timeout=10 -max_len=16384 -print_final_stats=1 -artifact_prefix="build-asan/fuzz/${target}-" \
    "$scratch" "fuzz/corpus/$target"
  rm -rf "$scratch"
done

# The build a user or packager starts, with warnings as errors.
scripts/release-build.sh
