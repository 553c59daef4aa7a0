#!/usr/bin/env bash
# Random fuzzing, longer than the test command's fixed pass: run it by hand
# before closing work on a fuzzed room (docs/building.md).
#
#   scripts/fuzz.sh [-t SECONDS] [-j JOBS] [TARGET...]
#
#   -t SECONDS  how long each target runs (600 unless given)
#   -j JOBS     fuzzing processes at once for each target (libFuzzer's -jobs
#               and -workers; 1 unless given): SECONDS x JOBS of CPU time
#   TARGET      convert, stream, table, reader or formula; all unless given
#
# Builds the targets in build-asan/ (the sanitizer build of scripts/test.sh)
# and runs each from its committed corpus with a random seed. What a run
# adds to the corpus is kept in build-asan/fuzz-corpus/TARGET/ for the next
# run; every input that crashed, leaked, hung (10 s) or ran out of memory is
# saved as fuzz-finds/TARGET/KIND-HASH (beside the checkout's sources, where
# git status shows it), listed at the end with the way to replay it; the
# script then exits with status 1. A find, once mended, is committed to
# fuzz/corpus/TARGET/ under a name that says what it holds.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"

seconds=600
jobs=1
while getopts "t:j:h" option; do
  case "$option" in
    t) seconds="$OPTARG" ;;
    j) jobs="$OPTARG" ;;
    *)
      sed -n '4,10s/^# \{0,1\}//p' "$0" >&2
      exit 64
      ;;
  esac
done
shift $((OPTIND - 1))
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(convert stream table reader formula)
for target in "${targets[@]}"; do
  if [ ! -d "fuzz/corpus/$target" ]; then
    echo "fuzz.sh: no fuzz target $target (convert, stream, table, reader, formula)" >&2
    exit 64
  fi
done

# Configured as scripts/test.sh configures it; only the targets are built.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZRZ_WERROR=ON \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
  -DZRZ_SANITIZE=address,undefined -DZRZ_BUILD_FUZZERS=ON >/dev/null
cmake --build build-asan --target "${targets[@]/%/_fuzzer}"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

# Finds of this run are those newer than this mark.
mark="$(mktemp)"
trap 'rm -f "$mark"' EXIT
for target in "${targets[@]}"; do
  corpus="$root/build-asan/fuzz-corpus/$target"
  finds="$root/fuzz-finds/$target"
  mkdir -p "$corpus" "$finds"
  fuzzer=("$root/build-asan/fuzz/${target}_fuzzer" -max_total_time="$seconds" -timeout=10
    -max_len=16384 -print_final_stats=1 -artifact_prefix="$finds/")
  # A find ends the process that made it (with a status the script ignores:
  # the finds themselves decide it), not the other jobs.
  if [ "$jobs" -eq 1 ]; then
    "${fuzzer[@]}" "$corpus" "$root/fuzz/corpus/$target" || true
  else
    # The jobs write their logs into the folder they start in.
    logs="$root/build-asan/fuzz-logs/$target"
    mkdir -p "$logs"
    echo "fuzz.sh: $target, $jobs jobs for $seconds s; logs in build-asan/fuzz-logs/$target/"
    (cd "$logs" && "${fuzzer[@]}" -jobs="$jobs" -workers="$jobs" "$corpus" \
      "$root/fuzz/corpus/$target") || true
  fi
done

status=0
for target in "${targets[@]}"; do
  for find in "fuzz-finds/$target"/*; do
    [ "$find" -nt "$mark" ] || continue
    [ $status -eq 1 ] || echo "fuzz.sh: finds (replay one with build-asan/fuzz/TARGET_fuzzer FILE):"
    echo "  $find"
    status=1
  done
done
[ $status -eq 1 ] || echo "fuzz.sh: no finds"
exit $status
