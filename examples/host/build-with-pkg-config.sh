#!/usr/bin/env bash
# Builds the host with the compiler and the flags pkg-config gives for zrz20t:
#   PKG_CONFIG_PATH=/where/zrz20t/is/installed/lib/pkgconfig ./build-with-pkg-config.sh [OUTPUT]
# The library's folder is recorded in the program, so it runs from anywhere.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
output="${1:-host}"
cc="${CC:-cc}"
libdir="$(pkg-config --variable=libdir zrz20t)"
# shellcheck disable=SC2046 # the flags are separate words
"$cc" -std=c99 -Wall -Wextra $(pkg-config --cflags zrz20t) -o "$output" "$here/host.c" \
  $(pkg-config --libs zrz20t) -Wl,-rpath,"$libdir"
