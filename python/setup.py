"""Builds the zrz20t package: the library is built from its C++ sources
with CMake and Ninja, and libzrz20t.so goes inside the package. With
ZRZ20T_LIBRARY set, nothing is built: the package then loads the library
that variable names (or, with "system", the one the system's loader finds).

    /usr/bin/python3 -m venv --system-site-packages VENV
    VENV/bin/python -m pip install --no-build-isolation --no-index ./python

The sources are the tree above this folder, or, in a source distribution
(``python3 -m build --no-isolation --sdist python``), the copy of them
it holds in native/: a source distribution builds the library itself.
An editable install (``pip install --no-build-isolation --no-index -e
./python``) puts the library it builds beside the package's sources.
"""

import os
import shutil
import subprocess
from pathlib import Path

from setuptools import setup
from setuptools.command.build_py import build_py
from setuptools.command.sdist import sdist
from setuptools.dist import Distribution

HERE = Path(__file__).resolve().parent
# The library's sources: a source distribution's own copy, else the tree.
NATIVE = HERE / "native"
SOURCE_ROOT = NATIVE if (NATIVE / "CMakeLists.txt").exists() else HERE.parent
# What the build makes goes under the tree's build directory, beside a CMake
# build of the tree, not among the package's sources; in a source
# distribution, under its own build folder.
BUILD_BASE = (HERE / "build") if SOURCE_ROOT == NATIVE else SOURCE_ROOT / "build" / "python-package"
BUILD_BASE.mkdir(parents=True, exist_ok=True)

# The parts of the tree the library's build reads (the tool's sources come
# along, as the tree's CMakeLists.txt adds them; the benchmarks only as far
# as their switch).
NATIVE_PARTS = ["CMakeLists.txt", "LICENSE", "cmake", "include", "src", "cli", "docs/xnv2wk1.1",
                "bench/CMakeLists.txt"]


def _version() -> str:
    for line in (SOURCE_ROOT / "include" / "zrz20t" / "common.h").read_text().splitlines():
        if line.startswith("#define ZRZ20T_VERSION_STRING"):
            return line.split('"')[1]
    raise RuntimeError("no ZRZ20T_VERSION_STRING in include/zrz20t/common.h")


class BuildWithLibrary(build_py):
    """build_py, and the library built from its sources into the package."""

    def run(self):
        super().run()
        if os.environ.get("ZRZ20T_LIBRARY"):
            self.announce("ZRZ20T_LIBRARY is set: the library is not built", level=2)
            return
        build_dir = Path(self.get_finalized_command("build").build_temp) / "cmake"
        build_dir.mkdir(parents=True, exist_ok=True)
        # Half the processors at most: the machine is seldom the build's alone.
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(max(1, (os.cpu_count() or 2) // 2))
        subprocess.check_call([
            "cmake", "-S", str(SOURCE_ROOT), "-B", str(build_dir), "-G", "Ninja",
            "-DCMAKE_BUILD_TYPE=Release", "-DZRZ_BUILD_TESTS=OFF", "-DZRZ_BUILD_BENCHMARKS=OFF",
        ])
        subprocess.check_call(["cmake", "--build", str(build_dir), "--target", "zrz20t",
                               "-j", jobs])
        built = (build_dir / "src" / "libzrz20t.so").resolve()
        # An editable install imports the package from its sources.
        inside = HERE / "zrz20t" if getattr(self, "editable_mode", False) else \
            Path(self.build_lib) / "zrz20t"
        inside.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, inside / "libzrz20t.so")


class SdistWithSources(sdist):
    """sdist, with the library's sources in native/ and the tests."""

    def make_release_tree(self, base_dir, files):
        super().make_release_tree(base_dir, files)
        target = Path(base_dir) / "native"
        for part in NATIVE_PARTS:
            source = SOURCE_ROOT / part
            if not source.exists():
                continue
            (target / part).parent.mkdir(parents=True, exist_ok=True)
            if source.is_dir():
                shutil.copytree(source, target / part, dirs_exist_ok=True)
            else:
                shutil.copyfile(source, target / part)


class BinaryDistribution(Distribution):
    """The package holds a native library: its wheel is for this platform."""

    def has_ext_modules(self):
        return not os.environ.get("ZRZ20T_LIBRARY")


setup(
    name="zrz20t",
    version=_version(),
    description="Lotus 1-2-3 worksheets (WK1): convert, write and read them, over the ZRZ20T library",
    packages=["zrz20t"],
    # The package's annotations are for type checkers of its users (PEP 561).
    package_data={"zrz20t": ["py.typed"]},
    python_requires=">=3.9",
    cmdclass={"build_py": BuildWithLibrary, "sdist": SdistWithSources},
    distclass=BinaryDistribution,
    zip_safe=False,
    options={"build": {"build_base": str(BUILD_BASE)}, "egg_info": {"egg_base": str(BUILD_BASE)}},
)
