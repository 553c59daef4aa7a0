#!/usr/bin/env bash
# Sets up, builds, and converts the bundled example into example.wk1.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-debian.sh
scripts/build.sh
build/cli/xnv2wk1 --format 1 examples/price-list.xnv example.wk1
echo "wrote example.wk1, which holds:"
build/cli/xnv2wk1 dump example.wk1
