#!/usr/bin/env bash
# The Python package as a user installs it: a venv of Debian's interpreter
# with Debian's packages (pandas, distributed, pytest), the package installed
# from this checkout as docs/python.md says (building the library with
# CMake), and its tests run from a folder outside the tree, so that they
# import the installed package and nothing else.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/zrz20t-python.XXXXXX")"
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 -m venv --system-site-packages "$work/venv"
(cd "$root" && "$work/venv/bin/python" -m pip install --no-build-isolation --no-index ./python)
cp -r "$root/python/tests" "$root/python/pytest.ini" "$work/"
cd "$work"
"$work/venv/bin/python" -c 'import zrz20t, sys; print("zrz20t", zrz20t.__version__, "from", zrz20t.__file__)'
# xnv2wk1 of a build of the tree, when there is one: the conversions' texts
# and statuses are compared with the tool's.
ZRZ20T_TOOL="${ZRZ20T_TOOL:-$root/${BUILD_DIR:-build}/cli/xnv2wk1}" \
ZRZ20T_EXAMPLES="$root/examples" ZRZ20T_DOCS="$root/docs" "$work/venv/bin/python" -m pytest -p no:cacheprovider -q tests
