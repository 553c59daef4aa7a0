#!/usr/bin/env bash
# Builds the library and the tool for WebAssembly with Debian's emscripten
# into build-wasm/ (or the directory given as BUILD_DIR), with warnings as
# errors, and puts xnv2wk1.mjs and xnv2wk1.wasm beside the page in web/.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${BUILD_DIR:-build-wasm}"
# emscripten's JavaScript tools need Debian's node-acorn, which a Node.js other
# than Debian's does not look for.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
emcmake cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" \
  -DZRZ_WASM=ON -DZRZ_WERROR=ON "$@" >/dev/null
cmake --build "$build_dir"
cp "$build_dir/xnv2wk1.mjs" "$build_dir/xnv2wk1.wasm" web/
