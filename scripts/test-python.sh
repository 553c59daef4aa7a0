#!/usr/bin/env bash
# The Python package as a user installs it: a venv of Debian's interpreter
# with Debian's packages (pandas, distributed, pytest), the package installed
# from this checkout as docs/python.md says (building the library with
# CMake), and its tests run from a folder outside the tree, so that they
# import the installed package and nothing else. Then the package's source
# distribution, built by python3-build, installed offline in a fresh venv
# (building the library from the sources it holds) and its own tests run;
# and an editable install imported and used.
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

# The source distribution: built without the network, installed in a venv
# of its own, its tests run from its own folder.
/usr/bin/python3 -m build --no-isolation --sdist --outdir "$work/dist" "$root/python"
sdist="$(ls "$work"/dist/zrz20t-*.tar.gz)"
/usr/bin/python3 -m venv --system-site-packages "$work/venv-sdist"
"$work/venv-sdist/bin/python" -m pip install --no-build-isolation --no-index "$sdist"
mkdir "$work/sdist" && tar -xzf "$sdist" -C "$work/sdist" --strip-components=1
tar -tzf "$sdist" > "$work/sdist.list"
grep -q '/native/src/' "$work/sdist.list" || { echo "the sdist holds no C++ sources" >&2; exit 1; }
# Its tests, from a folder without the package's sources beside them.
mkdir "$work/sdist-tests" && cp -r "$work/sdist/tests" "$work/sdist/pytest.ini" "$work/sdist-tests/"
(cd "$work/sdist-tests" &&
  "$work/venv-sdist/bin/python" -c 'import zrz20t; assert "venv-sdist" in zrz20t.__file__, zrz20t.__file__' &&
  ZRZ20T_EXAMPLES="$root/examples" "$work/venv-sdist/bin/python" -m pytest -p no:cacheprovider -q tests)

# An editable install: the package imported from the checkout, the library
# built beside its sources. The compat mode puts the checkout on the path,
# ahead of an installed python3-zrz20t that the venv also sees.
/usr/bin/python3 -m venv --system-site-packages "$work/venv-editable"
(cd "$root" && "$work/venv-editable/bin/python" -m pip install --no-build-isolation --no-index \
  --config-settings editable_mode=compat -e ./python)
"$work/venv-editable/bin/python" - "$root/python/zrz20t" <<'PY'
import io, os, sys
import zrz20t
assert os.path.dirname(zrz20t.__file__) == sys.argv[1], zrz20t.__file__
out = io.BytesIO()
zrz20t.convert(io.BytesIO(b"a,b\n1,2\n"), out)
assert [c.value for c in zrz20t.read(io.BytesIO(out.getvalue()))] == ["a", "b", 1.0, 2.0]
print("editable install: zrz20t", zrz20t.__version__, "from", zrz20t.__file__)
PY
