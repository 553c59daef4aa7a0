#!/usr/bin/env bash
# The library's folders build on one another in one direction. A folder may
# include its own headers and those of the folders below it in ORDER, never
# those of a folder above it, nor anything outside the library (tests/,
# bench/, ...). Fails on every such include, and on a folder of the library's
# sources that ORDER leaves out.
set -euo pipefail
root="${1:-$(dirname "$0")/..}"

# From the top down. A folder of the list that does not exist is passed over.
ORDER=(
  cli        # xnv2wk1, the face that uses the library
  host_api   # the exported entry points
  plaintext  # plain-text table reading, on the worksheet writer
  writer     # the public worksheet writer, on wk1/, core/ and platform/
  frame      # the driver: set-up, run, the one place a conversion ends
  worksheet  # rows, cells, records, what tokens do to them
  input      # the intermediate document's bytes and token syntax
  services   # files, memory blocks, options, progress
  wk1        # pure WK1 record encoders, on core/ and the standard library
  core       # the instance record, its state types, limits, result codes
  platform   # the system under it all
  resources  # the string table
  include    # the public C header
)

declare -A rank
for i in "${!ORDER[@]}"; do rank[${ORDER[$i]}]=$i; done

failed=0
fail() {
  echo "$1"
  failed=1
}

# Every folder the library's sources are listed from must have its place.
for folder in $(sed -n '/^set(ZRZ_SOURCES/,/^)/p' "$root/CMakeLists.txt" |
  grep -oE '^[[:space:]]+[A-Za-z0-9_]+/' | tr -d ' \t/' | sort -u); do
  [ -n "${rank[$folder]+set}" ] || fail "$folder/ holds library sources but has no place in ORDER"
done

for folder in "${ORDER[@]}"; do
  [ -d "$root/$folder" ] || continue
  while IFS= read -r hit; do
    # hit: path:line:#include "target"
    file="${hit%%:*}"
    rest="${hit#*:}"
    line="${rest%%:*}"
    target=$(sed -E 's/^[^"]*"([^"]+)".*$/\1/' <<<"${rest#*:}")
    top="${target%%/*}"
    [ "$top" = "$folder" ] && continue
    where="${file#"$root"/}:$line"
    if [ -n "${rank[$top]+set}" ]; then
      if [ "${rank[$top]}" -lt "${rank[$folder]}" ]; then
        fail "$where: $folder/ includes $target from $top/, which is above it"
      fi
    elif [ -d "$root/$top" ]; then
      fail "$where: $folder/ includes $target from $top/, which is not part of the library"
    fi
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+/[^"]+"' \
    --include='*.h' --include='*.hpp' --include='*.c' --include='*.cc' --include='*.cpp' \
    "$root/$folder" || true)
done

exit "$failed"
