#!/usr/bin/env bash
# The WebAssembly build beside the native tool, in the same run: a seeded
# plain-text table of 8 MB (bench_generate_table) converted into WK1 by
# xnv2wk1 and by the page's module (web/zrz20t.mjs) in Debian's Chromium, the
# median of several runs each; prints both times, their ratio, whether the
# worksheets are the same bytes, and the size of xnv2wk1.wasm gzipped.
#
#   bench/web.sh [--mb 8] [--runs 5] [--build DIR]
#
# Needs the native build (scripts/build.sh), the WebAssembly build
# (scripts/build-wasm.sh), Chromium and npm ci in tests/web.
set -euo pipefail
cd "$(dirname "$0")/.."
mb=8
runs=5
build=build
while [ $# -gt 0 ]; do
  case "$1" in
    --mb) mb="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --build) build="$2"; shift 2 ;;
    *) echo "bench/web.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$build/bench/bench_generate_table" $((mb * 1000000)) 1 "$work/table.csv" csv >/dev/null
node bench/web_convert.mjs "$build/cli/xnv2wk1" web "$work/table.csv" "$runs"
echo "xnv2wk1.wasm: $(stat -c %s web/xnv2wk1.wasm) bytes, $(gzip -9c web/xnv2wk1.wasm | wc -c) gzipped (gzip -9)"
