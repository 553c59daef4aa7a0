#!/usr/bin/python3
"""Writes debian/libzrz20t0.symbols from the library's export list
(src/resources/exports.map): each exported name with the version that
first had it. Names already in the symbols file keep their version; a new
name gets the version of include/zrz20t/common.h. A name that leaves the
export list leaves the file, and then dpkg-gensymbols, which compares the
file with the library it builds, no longer fails the package build: so
a removal is refused here unless --allow-removal is given (an ABI break,
which wants a new soname).

    scripts/debian-symbols.py            # rewrite the file
    scripts/debian-symbols.py --check    # exit 1 when the file is not current
"""
import argparse
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
MAP = ROOT / "src" / "resources" / "exports.map"
HEADER = ROOT / "include" / "zrz20t" / "common.h"
SYMBOLS = ROOT / "debian" / "libzrz20t0.symbols"
PACKAGE_LINES = ["libzrz20t.so.0 libzrz20t0 #MINVER#", "* Build-Depends-Package: libzrz20t-dev"]


def exported_names():
    text = MAP.read_text()
    node = re.match(r"\s*(\w+)\s*\{", text).group(1)
    body = text.split("global:", 1)[1].split("local:", 1)[0]
    return node, re.findall(r"^\s*([A-Za-z_]\w*)\s*;", body, re.M)


def current_version():
    found = re.search(r'#define ZRZ20T_VERSION_STRING "([^"]+)"', HEADER.read_text())
    return found.group(1)


def listed_versions():
    versions = {}
    if SYMBOLS.exists():
        for line in SYMBOLS.read_text().splitlines():
            if line.startswith(" ") and not line.startswith(" *"):
                name, version = line.split()
                versions[name] = version
    return versions


def symbols_text(allow_removal):
    node, names = exported_names()
    version = current_version()
    old = listed_versions()
    wanted = [f"{node}@{node}"] + [f"{n}@{node}" for n in names]
    removed = sorted(set(old) - set(wanted))
    if removed and not allow_removal:
        sys.exit("debian-symbols.py: the export list no longer has "
                 + ", ".join(removed) + ": an ABI break (give --allow-removal with a new soname)")
    lines = PACKAGE_LINES + [f" {w} {old.get(w, version)}" for w in sorted(wanted)]
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--check", action="store_true")
    parser.add_argument("--allow-removal", action="store_true")
    args = parser.parse_args()
    text = symbols_text(args.allow_removal)
    if args.check:
        if not SYMBOLS.exists() or SYMBOLS.read_text() != text:
            sys.exit("debian/libzrz20t0.symbols is not the export list's: run scripts/debian-symbols.py")
        return
    SYMBOLS.write_text(text)


if __name__ == "__main__":
    main()
