#!/usr/bin/env bash
# Installs the build into a temporary prefix, builds the example host of
# examples/host against the installed package with find_package (shared and
# static) and with pkg-config, and runs each build and the installed tool.
#   installed_package_test.sh BUILD_DIR SOURCE_DIR C_COMPILER CXX_COMPILER [SANITIZERS]
set -euo pipefail
build="$1" source="$2" cc="$3" cxx="$4" sanitize="${5:-}"
case "$sanitize" in
  "" | OFF | off | 0 | FALSE | false | NO | no) ;;
  *)
    echo "skipped: a sanitizer build ($sanitize) is not for installing"
    exit 77
    ;;
esac
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
quietly() {  # runs a command, showing its output only when it fails
  "$@" >"$work/log" 2>&1 || { cat "$work/log"; echo "failed: $*"; exit 1; }
}

quietly cmake --install "$build" --prefix "$prefix"
for f in include/zrz20t.h bin/xnv2wk1; do
  [ -e "$prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done
[ -n "$(find "$prefix" -name 'xnv2wk1.1' -path '*man1*')" ] || { echo "no manual page"; exit 1; }
for lib in libzrz20t.so libzrz20t.a; do
  [ -n "$(find "$prefix" -name "$lib")" ] || { echo "not installed: $lib"; exit 1; }
done
pcdir="$(dirname "$(find "$prefix" -name zrz20t.pc)")"

document="$source/examples/price-list.xnv"
check_host() {  # a host program; it converts the example
  local host="$1" out="$work/$(basename "$1").wk1"
  "$host" "$document" "$out" >"$work/host.out" 2>/dev/null
  grep -q "Lotus 123" "$work/host.out" || { echo "$host listed no format"; exit 1; }
  [ "$(head -c 6 "$out" | od -An -tx1 | tr -d ' \n')" = "000002000604" ] ||
    { echo "$host wrote no worksheet"; exit 1; }
}

for kind in shared static; do
  static=OFF
  [ "$kind" = static ] && static=ON
  quietly cmake -S "$source/examples/host" -B "$work/cmake-$kind" -G Ninja \
    -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_PREFIX_PATH="$prefix" -DHOST_STATIC="$static"
  quietly cmake --build "$work/cmake-$kind"
  check_host "$work/cmake-$kind/host"
done
# The static build must not need the shared library.
if ldd "$work/cmake-static/host" | grep -q libzrz20t; then
  echo "the static host links the shared library"; exit 1
fi

PKG_CONFIG_PATH="$pcdir" CC="$cc" quietly "$source/examples/host/build-with-pkg-config.sh" "$work/pc-host"
check_host "$work/pc-host"

# The installed tool finds the installed library.
ldd "$prefix/bin/xnv2wk1" | grep libzrz20t | grep -q "$prefix" ||
  { echo "the installed xnv2wk1 does not use the installed library"; exit 1; }
"$prefix/bin/xnv2wk1" --format 1 "$document" "$work/tool.wk1"
"$prefix/bin/xnv2wk1" dump --csv "$work/tool.wk1" | grep -q '^Coffee,12,850,-1.25$'
echo "installed package: find_package (shared, static), pkg-config and xnv2wk1 work"
