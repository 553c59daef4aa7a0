#!/usr/bin/python3
"""The real worksheets of tests/fixtures/real, read with `xnv2wk1 dump --json`
and compared with what Gnumeric reads from them: the same non-blank cells,
every value (numbers as the same double, labels by their byte codes, ERR and
NA as errors), every formula's text in a normalised form (the same cells,
functions and constants: Lotus @SUM(A1..B2) against SUM(A1:B2)), and every
formula's cached value.

Each fixture has its expectation in FIXTURES: a generation the reader does
not read yet is "refused today" (when the reader reads it, it is compared
like any other); a check the reader fails today is an expected failure with
its reason, reported as XFAIL while it fails and as XPASS once it passes;
where Gnumeric is the one that is wrong, the fixture names Gnumeric's fault,
and the comparison undoes it before comparing.

usage: real_worksheets_test.py XNV2WK1 FIXTURES_DIR
Exits 77 (skipped) when ssconvert is missing, 1 under CI=true."""

import csv
import gzip
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
from concurrent.futures import ThreadPoolExecutor

# A missing reader skips the test, except under CI, where the set-up has
# installed it and its absence is a fault.
SKIPPED = 1 if os.environ.get("CI") == "true" else 77

READS = "reads"
REFUSED = "refused today"


# Gnumeric's faults, each with the cells it touches (None: every cell of the
# check) and what is right there, from outside both readers.
#
# A relative column written in 14 bits (0xBFF5: 11 columns left, as
# KSBASE.WK1 writes them) is read as that many columns to the right. The
# cached values show which is meant (KSBASE.WK1's O3 caches 0.5*(J3+J4) of
# the columns to its left; to its right the sheet holds no cells), so the
# comparison turns Gnumeric's relative column offsets round before comparing.
MIRRORS_14_BIT_COLUMNS = "Gnumeric reads 14-bit relative columns (0xBFF5 form) as offsets to the right"
# A string formula whose value is the quiet NaN Quattro Pro writes
# (0x7FF8...) shows #NUM! in Gnumeric, which passes over the STRING record
# after it; the right value is the formula's own result, worked out by hand
# from its text +"abc"&@CHAR(13)&@CHAR(10)&"def".
DROPS_QUATTRO_STRING = "Gnumeric shows #NUM! for the string result after a quiet-NaN formula value"

# name: (generation, what the reader does today, its expected failures by
# check, Gnumeric's faults by check: (fault, {cell: right value} or None))
FIXTURES = {
    "testLotus123.wks": ("WKS", READS, {}, {}),
    "write_L1.wks": ("WKS", READS, {}, {}),
    "crlfq9.wks": ("WKS", READS, {}, {}),
    "crlfw4_2.wks": ("Works", READS, {}, {}),
    "crlfw4_3.wks": ("Works", READS, {}, {}),
    "KSBASE.WK1": ("WK1", READS, {}, {"formulas": (MIRRORS_14_BIT_COLUMNS, None)}),
    "PEYNEVAL.WK1": ("WK1", READS, {}, {}),
    "PF.WK1": ("WK1", READS, {}, {}),
    "PFVALUES.WK1": ("WK1", READS, {}, {}),
    "write_L2.wk1": ("WK1", READS, {}, {}),
    "CRLFR9.WK1": ("WK1", READS, {}, {}),
    "crlfq9.wk1": ("WK1", READS, {}, {"cached": (DROPS_QUATTRO_STRING, {"B2": "abc\r\ndef"})}),
    "spat-sym-us.wk1": ("WK1", READS, {}, {}),
    "virginia_queen.wk1": ("WK1", READS, {}, {}),
    "PEYTREND.WK3": ("WK3", REFUSED, {}, {}),
    "write_L3.wk3": ("WK3", REFUSED, {}, {}),
    "CRLFR9.WK3": ("WK3", REFUSED, {}, {}),
    "crlfq9.wk3": ("WK3", REFUSED, {}, {}),
    "write_L45.wk4": ("WK4", REFUSED, {}, {}),
    "CRLFR9.WK4": ("WK4", REFUSED, {}, {}),
    "crlfq9.wk4": ("WK4", REFUSED, {}, {}),
    "write_L97.123": (".123", REFUSED, {}, {}),
    "write_L9.123": (".123", REFUSED, {}, {}),
    "CRLFR9.123": (".123", REFUSED, {}, {}),
}

CHECKS = ("values", "formulas", "cached")

# Lotus function names Gnumeric spells otherwise (and the operators #AND#,
# #OR#, #NOT#, which Gnumeric shows as functions).
LOTUS_NAMES = {"AVG": "AVERAGE", "LENGTH": "LEN", "#AND#": "AND", "#OR#": "OR", "#NOT#": "NOT"}

GNM = "{http://www.gnumeric.org/v10.dtd}"


def column_letters(n):
    letters = ""
    n += 1
    while n:
        n, d = divmod(n - 1, 26)
        letters = chr(65 + d) + letters
    return letters


def column_number(letters):
    n = 0
    for ch in letters.upper():
        n = n * 26 + ord(ch) - 64
    return n - 1


# Tokens of the two formula syntaxes: a string, a reference (with its sheet),
# a function or Lotus operator name, a number. Everything else (operators,
# parentheses, separators, the range's .. or :) is passed over.
LOTUS_TOKEN = re.compile(
    r'(?P<str>"[^"]*")'
    r"|(?P<ref>(?:(?P<sheet>\$?[A-Z]{1,2}):)?(?P<cabs>\$?)(?P<col>[A-Z]{1,3})(?P<rabs>\$?)(?P<row>[0-9]+))"
    r"|(?P<fn>@\??[A-Z][A-Z0-9.]*|#(?:AND|OR|NOT)#)"
    r"|(?P<num>(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[Ee][+-]?[0-9]+)?)"
)
GNUMERIC_TOKEN = re.compile(
    r'(?P<str>"(?:[^"\\]|\\.)*")'
    r"|(?P<fn>[A-Za-z_][A-Za-z0-9_.]*(?=\())"
    r"|(?P<ref>(?:(?P<sheet>'[^']*'|[A-Za-z0-9_]+)!)?(?P<cabs>\$?)(?P<col>[A-Za-z]{1,3})(?P<rabs>\$?)(?P<row>[0-9]+))"
    r"|(?P<err>#[A-Z/0!?]+[!?A]?)"
    r"|(?P<num>(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[Ee][+-]?[0-9]+)?)"
)


def normalised(text, pattern, row, col, sheet_of, mirror=False):
    """A formula's cells, functions and constants, each list sorted: a
    reference as its sheet, its column and row, absolute ones as numbers and
    relative ones as offsets from the formula's own cell."""
    refs, functions, constants = [], [], []
    for m in pattern.finditer(text):
        if m.group("str") is not None:
            constants.append(m.group("str")[1:-1].replace('\\"', '"'))
        elif m.group("ref") is not None:
            c, r = column_number(m.group("col")), int(m.group("row")) - 1
            dc = ("$", c) if m.group("cabs") else ("+", (col - c) if mirror else (c - col))
            dr = ("$", r) if m.group("rabs") else ("+", r - row)
            refs.append((sheet_of(m.group("sheet")), dc, dr))
        elif m.group("fn") is not None:
            name = m.group("fn").lstrip("@").upper()
            functions.append(LOTUS_NAMES.get(name, name))
        elif m.groupdict().get("err") is not None:
            functions.append(m.group("err"))
        elif m.group("num") is not None:
            constants.append(float(m.group("num")))
    return (sorted(refs, key=repr), sorted(functions),
            sorted(constants, key=lambda v: (type(v).__name__, v)))


def gnumeric_read(path, generation, work):
    """Gnumeric's cells, by (sheet, row, column): (kind, value, formula text),
    kind number, label, error or formula; and its sheet names."""
    importer = ["-I", "Gnumeric_lotus:lotus"] if generation in ("WK3", "WK4", ".123") else []
    base = os.path.join(work, os.path.basename(path))
    subprocess.run(["ssconvert", *importer, path, base + ".gnumeric"],
                   capture_output=True, check=True)
    # The values last calculated (ssconvert does not recalculate unless told)
    # as raw numbers, one CSV file per sheet.
    subprocess.run(["ssconvert", *importer, "-S", "-T", "Gnumeric_stf:stf_assistant", "-O",
                    "format=raw separator=, quoting-mode=always", path, base + ".%n.csv"],
                   capture_output=True, check=True)
    with gzip.open(base + ".gnumeric") as f:
        # A carriage return kept as a character, not turned into a line end
        # as an XML parser turns CR LF.
        root = ET.fromstring(f.read().replace(b"\r", b"&#13;"))
    names, cells = [], {}
    for s, sheet in enumerate(root.iter(GNM + "Sheet")):
        names.append(sheet.find(GNM + "Name").text)
        with open(f"{base}.{s}.csv", newline="", encoding="utf-8") as f:
            grid = list(csv.reader(f))
        shared = {}
        for cell in sheet.iter(GNM + "Cell"):
            r, c = int(cell.get("Row")), int(cell.get("Col"))
            text = cell.text or ""
            expr = cell.get("ExprID")
            if expr is not None:
                # A shared formula: its text at its first cell, relative to
                # that cell, which is where the comparison puts it.
                if text:
                    shared[expr] = (text, r, c)
                text, r0, c0 = shared[expr]
                cached = grid[r][c] if r < len(grid) and c < len(grid[r]) else ""
                cells[(s, r, c)] = ("formula", cached, (text[1:], r0, c0))
            elif text.startswith("="):
                cached = grid[r][c] if r < len(grid) and c < len(grid[r]) else ""
                cells[(s, r, c)] = ("formula", cached, (text[1:], r, c))
            else:
                kind = {"40": "number", "30": "number", "60": "label",
                        "50": "error"}.get(cell.get("ValueType"), "other")
                cells[(s, r, c)] = (kind, text, None)
    return names, cells


def reader_read(tool, path):
    """The reader's non-blank cells, by (sheet, row, column), or the reason it
    refuses the file."""
    run = subprocess.run([tool, "dump", "--json", "--charset", "raw", path], capture_output=True)
    if run.returncode != 0:
        return None, run.stderr.decode("utf-8", "replace").strip()
    sheets, cells = [], {}
    for line in run.stdout.decode("utf-8", "surrogateescape").splitlines():
        d = json.loads(line)
        if d["type"] == "blank":
            continue
        sheet = d.get("sheet", "")
        if sheet not in sheets:
            sheets.append(sheet)
        cells[(sheets.index(sheet), d["row"], d["col"])] = d
    return cells, sheets


def label_codes_reader(text):
    return text.encode("utf-8", "surrogateescape")


def label_codes_gnumeric(text):
    # Gnumeric reads label bytes as code page 850.
    return text.encode("cp850", "replace")


def same_value(ours, theirs, error):
    """Whether the reader's value (a number, a string, ERR or NA) is the one
    Gnumeric shows as `theirs` (its text; `error` when it is an error)."""
    if ours.get("error") or error:
        # Gnumeric shows NA as #N/A, ERR as another error.
        return bool(ours.get("error")) and error and (theirs == "#N/A") == (ours["value"] == "NA")
    value = ours["value"]
    if isinstance(value, str):
        return label_codes_reader(value) == label_codes_gnumeric(theirs)
    try:
        return float(theirs) == float(value)
    except ValueError:
        return False


def compare(fixture, ours, names, theirs):
    """Per check: [cells agreeing, cells compared, cells the reader's known
    fault explains, first other differences]."""
    faults = fixture[3]
    mirror = faults.get("formulas", (None, None))[0] == MIRRORS_14_BIT_COLUMNS
    right_cached = (faults.get("cached") or (None, None))[1] or {}
    results = {check: [0, 0, 0, []] for check in CHECKS}

    def record(check, ok, where, detail, explained=False):
        results[check][1] += 1
        if ok:
            results[check][0] += 1
        elif explained:
            results[check][2] += 1
        elif len(results[check][3]) < 3:
            results[check][3].append(f"{where}: {detail}")

    cells, sheets = ours
    # Sheet names, where the reader gives them (a WK1 has one sheet, unnamed).
    for s, sheet in enumerate(sheets):
        if isinstance(sheet, str) and sheet:
            record("values", s < len(names) and names[s] == sheet, f"sheet {s + 1}",
                   f"{sheet!r} against Gnumeric's {names[s:s + 1]}")

    def sheet_ours(prefix):
        return 0 if not prefix else column_number(prefix.strip("$"))

    def sheet_theirs(prefix):
        prefix = (prefix or "").strip("'")
        return names.index(prefix) if prefix in names else 0 if not prefix else prefix

    for key in sorted(set(cells) | set(theirs)):
        s, r, c = key
        cell = f"{column_letters(c)}{r + 1}"
        where = f"{names[s] if s < len(names) else s}:{cell}"
        mine, other = cells.get(key), theirs.get(key)
        if mine is None or other is None:
            formula = (mine or {}).get("type") == "formula" or (other or ("",))[0] == "formula"
            record("formulas" if formula else "values", False, where,
                   "only the reader has it" if other is None
                   else f"only Gnumeric has it: {other[1]!r}")
            continue
        kind, text, formula = other
        if mine["type"] != "formula" and kind != "formula":
            record("values", same_value(mine, text, kind == "error"), where,
                   f"{mine['value']!r} against Gnumeric's {text!r}")
            continue
        if (mine["type"] == "formula") != (kind == "formula"):
            record("formulas", False, where, f"{mine.get('formula', mine['value'])!r} "
                   f"against Gnumeric's {formula[0] if formula else text!r}")
            continue
        gtext, gr, gc = formula
        a = normalised(mine["formula"], LOTUS_TOKEN, r, c, sheet_ours)
        b = normalised(gtext, GNUMERIC_TOKEN, gr, gc, sheet_theirs, mirror)
        record("formulas", a == b, where, f"{mine['formula']!r} against Gnumeric's {gtext!r}")
        if cell in right_cached:
            record("cached", mine["value"] == right_cached[cell], where,
                   f"{mine['value']!r} against {right_cached[cell]!r}")
        else:
            record("cached", same_value(mine, text, text.startswith("#")), where,
                   f"{mine['value']!r} against Gnumeric's {text!r}")
    return results


def main():
    tool, fixtures = sys.argv[1], sys.argv[2]
    if shutil.which("ssconvert") is None:
        print("ssconvert is not installed (scripts/setup-debian.sh)")
        return SKIPPED
    present = sorted(f for f in os.listdir(fixtures) if f != "README.md")
    problems = [f"{f}: a fixture without an expectation" for f in present if f not in FIXTURES]
    problems += [f"{f}: an expectation without a fixture" for f in FIXTURES if f not in present]
    with tempfile.TemporaryDirectory() as work, ThreadPoolExecutor(4) as pool:
        def one(name):
            path = os.path.join(fixtures, name)
            return reader_read(tool, path), gnumeric_read(path, FIXTURES[name][0], work)

        done = dict(zip(FIXTURES, pool.map(one, FIXTURES)))
    for name, fixture in FIXTURES.items():
        generation, today, expected, _ = fixture
        (cells, said), (names, theirs) = done[name]
        if cells is None:
            if today == REFUSED:
                print(f"{name} ({generation}): refused today, as expected: {said}")
            else:
                problems.append(f"{name}: refused: {said}")
            continue
        if today == REFUSED:
            print(f"{name} ({generation}): read now; compared like any other")
        results = compare(fixture, (cells, said), names, theirs)
        line = []
        for check in CHECKS:
            agree, compared, explained, first = results[check]
            line.append(f"{check} {agree}/{compared}")
            if explained:
                print(f"  XFAIL {name} {check}: {explained} cells: {expected[check]}")
            elif check in expected:
                print(f"  XPASS {name} {check}: no longer fails ({expected[check]})")
            problems += [f"{name} {check}: {p}" for p in first]
        print(f"{name} ({generation}): " + ", ".join(line))
        for check, (fault, where) in fixture[3].items():
            print(f"  {name} {check}: {fault}" + (f" ({', '.join(where)})" if where else ""))
    for p in problems:
        print(p)
    print(f"{len(FIXTURES)} fixtures, {len(problems)} differences")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
