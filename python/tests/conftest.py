"""What the package's tests share: worksheets read back by Gnumeric, a reader
written by others, and the intermediate document's token syntax."""

import datetime
import gzip
import shutil
import subprocess
import xml.etree.ElementTree as ET

import pytest

GNM = "{http://www.gnumeric.org/v10.dtd}"


def gnumeric_cells(path):
    """{(row, col): value} of a worksheet as Gnumeric's ssconvert reads it:
    numbers as float, labels as str."""
    if shutil.which("ssconvert") is None:
        pytest.skip("Gnumeric's ssconvert is not installed")
    out = f"{path}.gnumeric"
    subprocess.run(["ssconvert", str(path), out], check=True, capture_output=True)
    cells = {}
    root = ET.fromstring(gzip.open(out).read())
    for cell in root.iter(f"{GNM}Cell"):
        key = (int(cell.get("Row")), int(cell.get("Col")))
        text = cell.text or ""
        cells[key] = float(text) if cell.get("ValueType") == "40" else text
    return cells


def serial(value):
    """The date serial Lotus 1-2-3 (and Gnumeric) give a day after
    28 February 1900: days since 30 December 1899, the time as a fraction."""
    if isinstance(value, datetime.datetime):
        delta = value - datetime.datetime(1899, 12, 30)
        return delta.days + delta.seconds / 86400
    return (value - datetime.date(1899, 12, 30)).days


def token(name, *params):
    """A token of the intermediate document: ESC GS name, parameters
    separated by US, RS."""
    return b"\x1b\x1d" + name.encode() + b"\x1f".join(p.encode() for p in params) + b"\x1e"


TAB = token("TAB")
LINE_END = token("HNL")


def leftovers(folder):
    """The package's temporary worksheets left in a folder."""
    return [p.name for p in folder.iterdir() if ".zrz20t-" in p.name]


def tool():
    """xnv2wk1 of the same tree (ZRZ20T_TOOL), for the texts and statuses
    the package's conversions must share with it."""
    import os

    path = os.environ.get("ZRZ20T_TOOL")
    if not path or not os.path.exists(path):
        pytest.skip("ZRZ20T_TOOL names no xnv2wk1")
    return path


def tool_run(*arguments):
    """(status, stderr) of xnv2wk1 run with the arguments."""
    run = subprocess.run([tool(), *map(str, arguments)], capture_output=True, text=True)
    return run.returncode, run.stderr
