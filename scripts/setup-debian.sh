#!/usr/bin/env bash
# Installs what building and testing need on Debian 12, if it is missing:
# the Debian packages (the readers; the data packages whose real tables
# the corpus test converts; emscripten with fast_float and fmt for the
# WebAssembly build; Chromium for the page's test; for the Python package's
# tests Debian's interpreter with its venv, pip, setuptools and wheel,
# pytest, pandas and Dask's distributed; GNU parallel for the batch
# recipe), then SheetJS (npm
# ci from tests/sheetjs's lock file), with which the tests read worksheets
# back, and playwright-core (tests/web), which drives Debian's Chromium (it
# downloads no browser of its own).
set -euo pipefail

packages=(
  cmake ninja-build g++ clang pkg-config
  libboost-context-dev libgtest-dev libgmock-dev libbenchmark-dev
  libwps-tools gnumeric
  python3 python3-venv python3-pip python3-setuptools python3-wheel
  python3-pytest python3-pandas python3-distributed python3-build python3-mypy parallel
  tzdata distro-info-data python3-vega-datasets
  doxygen emscripten libfast-float-dev libfmt-dev chromium
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# Readers and tools that may be installed otherwise: only their commands count.
command -v soffice >/dev/null || missing+=(libreoffice-calc-nogui)
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)
# The tests trace the tool's file calls with strace.
command -v strace >/dev/null || missing+=(strace)
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  if ! "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"; then
    echo "setup-debian.sh: installing ${missing[*]} failed" >&2
    exit 1
  fi
fi

sheetjs="$(dirname "$0")/../tests/sheetjs"
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  echo "setup-debian.sh: node and npm are needed to install SheetJS" >&2
  exit 1
fi
if [ ! -f "$sheetjs/node_modules/xlsx/package.json" ] ||
   [ "$sheetjs/package-lock.json" -nt "$sheetjs/node_modules/.package-lock.json" ]; then
  if ! (cd "$sheetjs" && npm ci --no-audit --no-fund); then
    echo "setup-debian.sh: npm ci in tests/sheetjs failed; SheetJS is not installed" >&2
    exit 1
  fi
fi

web="$(dirname "$0")/../tests/web"
if [ ! -f "$web/node_modules/playwright-core/package.json" ] ||
   [ "$web/package-lock.json" -nt "$web/node_modules/.package-lock.json" ]; then
  if ! (cd "$web" && npm ci --no-audit --no-fund); then
    echo "setup-debian.sh: npm ci in tests/web failed; playwright-core is not installed" >&2
    exit 1
  fi
fi
