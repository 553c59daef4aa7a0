"""docs/python.md: every python example run as a user runs it, in one
folder in the page's order, its output compared with the comments that
follow its print calls; and all of them checked by mypy --strict against
the installed package's annotations."""

import os
import re
import subprocess
import sys
from pathlib import Path

import pytest

from conftest import LINE_END, TAB

DOCS = os.environ.get("ZRZ20T_DOCS")
pytestmark = pytest.mark.skipif(not DOCS, reason="ZRZ20T_DOCS names no docs folder")


def examples():
    text = Path(DOCS, "python.md").read_text()
    return re.findall(r"```python\n(.*?)```", text, re.S)


def expected_output(block):
    """The comments after print calls: inline ones, and the lines of
    comments below the code ("# ..." ends the comparison)."""
    lines = []
    seen_print = False
    for line in block.splitlines():
        if "print(" in line:
            seen_print = True
            if "#" in line.split("print(", 1)[1]:
                lines.append(line.rsplit("#", 1)[1].strip())
        elif seen_print and line.startswith("#"):
            lines.append(line[2:].rstrip())
    return lines


def fixtures(folder):
    (folder / "prices.csv").write_text("Item;Price\nTee;3,50\nKaffee;4,20\n")
    (folder / "report.xnv").write_bytes(b"Tea" + TAB + b"$3.50" + LINE_END + b"Coffee" + TAB +
                                        b"12")
    (folder / "upload").write_bytes(b"a\tb\n1\t2\n")
    (folder / "archive").mkdir()
    (folder / "archive" / "a.csv").write_text("x,y\n1,2\n")
    (folder / "archive" / "b.csv").write_text("x,y\n3,4\n")


def test_every_example_runs_and_prints_what_the_page_says(tmp_path):
    blocks = examples()
    assert len(blocks) >= 7
    fixtures(tmp_path)
    for k, block in enumerate(blocks):
        script = tmp_path / f"example{k}.py"
        script.write_text(block)
        run = subprocess.run([sys.executable, script.name], cwd=tmp_path, capture_output=True,
                             text=True, timeout=120)
        assert run.returncode == 0, f"example {k}:\n{block}\n{run.stderr}"
        printed = [line.rstrip() for line in run.stdout.splitlines()]
        for n, want in enumerate(expected_output(block)):
            if want == "...":
                break
            assert n < len(printed) and printed[n] == want, f"example {k}:\n{run.stdout}"


def test_mypy_strict_passes_on_the_examples_with_the_package_s_own_types(tmp_path):
    pytest.importorskip("mypy")
    config = tmp_path / "mypy.ini"
    # pandas and dask do not annotate what the examples call; the package does.
    config.write_text("[mypy]\nstrict = True\n\n[mypy-pandas.*]\nignore_missing_imports = True\n"
                      "\n[mypy-dask.*]\nfollow_imports = skip\nignore_missing_imports = True\n")
    script = tmp_path / "examples.py"
    script.write_text("\n\n".join(f"def example{k}() -> None:\n" +
                                  "".join(f"    {line}\n" for line in block.splitlines())
                                  for k, block in enumerate(examples())))
    run = subprocess.run([sys.executable, "-m", "mypy", "--config-file", str(config),
                          "--no-incremental", str(script)], capture_output=True, text=True,
                         cwd=tmp_path)
    assert run.returncode == 0, run.stdout + run.stderr
    # The types are the package's own, not Any: a wrong call is found.
    wrong = tmp_path / "wrong.py"
    wrong.write_text("import zrz20t\nzrz20t.convert(1, 2)\nn: str = zrz20t.read_frame\n")
    run = subprocess.run([sys.executable, "-m", "mypy", "--config-file", str(config),
                          "--no-incremental", str(wrong)], capture_output=True, text=True,
                         cwd=tmp_path)
    assert run.returncode == 1 and run.stdout.count("error:") == 3, run.stdout
