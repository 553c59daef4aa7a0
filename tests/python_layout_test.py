#!/usr/bin/python3
"""The Python package's ctypes structures against the C headers: a program
compiled from the headers prints each structure's size and each member's
offset, and every mirror must agree, member for member. A member added to a
header and not to its mirror (or the other way round) shifts what Python
reads and writes.

usage: python_layout_test.py SOURCE_ROOT LIBRARY C_COMPILER
"""

import ctypes
import importlib.util
import os
import subprocess
import sys
import tempfile

# The mirror's class in python/zrz20t/_library.py and the C type it stands for.
MIRRORS = [
    ("WorksheetOptions", "zrz_worksheet_options"),
    ("CellFormat", "zrz_cell_format"),
    ("DateTime", "zrz_datetime"),
    ("TableOptions", "zrz_table_options"),
    ("TablePart", "zrz_table_part"),
    ("TableReport", "zrz_table_report"),
    ("TableParts", "zrz_table_parts"),
    ("ReaderOptions", "zrz_reader_options"),
    ("ReaderCell", "zrz_cell"),
    ("ExportOptions", "zrz_export_options"),
]


def load_mirrors(root, library):
    os.environ["ZRZ20T_LIBRARY"] = library
    path = os.path.join(root, "python", "zrz20t", "_library.py")
    found = importlib.util.spec_from_file_location("zrz20t_library_under_test", path)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


def c_layout(root, compiler, module):
    lines = ["#include <stddef.h>", "#include <stdio.h>", "#include <zrz20t.h>",
             "#include <zrz20t/reader.h>", "int main(void) {"]
    for mirror, ctype in MIRRORS:
        lines.append(f'  printf("{ctype} SIZEOF %zu\\n", sizeof({ctype}));')
        for field in getattr(module, mirror)._fields_:
            name = field[0]
            lines.append(f'  printf("{ctype} {name} %zu\\n", offsetof({ctype}, {name}));')
    lines += ["  return 0;", "}"]
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "layout.c")
        program = os.path.join(work, "layout")
        with open(source, "w") as f:
            f.write("\n".join(lines) + "\n")
        built = subprocess.run([compiler, "-std=c99", "-I", os.path.join(root, "include"),
                                source, "-o", program], capture_output=True, text=True)
        if built.returncode != 0:
            # A member the mirror names and the header lacks fails here.
            print(built.stderr)
            return None
        out = subprocess.run([program], capture_output=True, text=True, check=True).stdout
    return dict((" ".join(l.split()[:2]), int(l.split()[2])) for l in out.splitlines())


def main():
    root, library, compiler = sys.argv[1:4]
    module = load_mirrors(root, library)
    c = c_layout(root, compiler, module)
    if c is None:
        return 1
    problems = []
    for mirror, ctype in MIRRORS:
        cls = getattr(module, mirror)
        if ctypes.sizeof(cls) != c[f"{ctype} SIZEOF"]:
            problems.append(f"{mirror}: {ctypes.sizeof(cls)} bytes, {ctype} {c[ctype + ' SIZEOF']}")
        for field in cls._fields_:
            offset = getattr(cls, field[0]).offset
            if offset != c[f"{ctype} {field[0]}"]:
                problems.append(f"{mirror}.{field[0]}: at {offset}, in C at {c[ctype + ' ' + field[0]]}")
    for p in problems:
        print(p)
    print(f"{len(MIRRORS)} structures compared, {len(problems)} differences")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
