#!/usr/bin/env bash
# The generated reference pages describe every zrz_ call of the export list.
#   reference_pages.sh REFERENCE_HTML_DIR EXPORTS_MAP
set -euo pipefail
html="$1" map="$2"
missing=()
for name in $(sed -n '/global:/,/local:/p' "$map" | grep -oE '^[[:space:]]+zrz_[A-Za-z0-9_]*;' | tr -d ' \t;'); do
  grep -qsF ">$name()" "$html"/globals_func*.html || missing+=("$name")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "not in the reference pages: ${missing[*]}"
  exit 1
fi
