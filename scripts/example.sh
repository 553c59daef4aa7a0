#!/usr/bin/env bash
# Sets up, builds, and converts the bundled example into example.wk1.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-debian.sh
scripts/build.sh
build/cli/xnv2wk1 --format 1 examples/price-list.xnv example.wk1
echo "wrote example.wk1; its cells as Gnumeric reads them:"
ssconvert --export-type=Gnumeric_stf:stf_csv example.wk1 fd://1 2>/dev/null
