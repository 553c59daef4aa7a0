"""zrz20t.read over the library's reader: worksheets built record by record
from the format's description, damaged and foreign files, and what the
writer wrote (formulas checked by Gnumeric too)."""

import csv
import datetime
import io
import json
import math
import struct

import pytest

import zrz20t
from conftest import gnumeric_cells


def record(kind, body=b""):
    return struct.pack("<HH", kind, len(body)) + body


def number(row, col, value, fmt=0xFF):
    return record(0x0E, struct.pack("<BHHd", fmt, col, row, value))


def label(row, col, text, fmt=0xFF):
    return record(0x0F, struct.pack("<BHH", fmt, col, row) + b"'" + text + b"\0")


BOF = record(0x00, struct.pack("<H", 0x0406))
EOF = record(0x01)


def test_cells_come_in_file_order_with_their_values_formats_and_dates(tmp_path):
    path = tmp_path / "built.wk1"
    path.write_bytes(BOF + label(0, 0, b"Caf\x82") + number(0, 1, 1234.5, 0xA2) +
                     number(1, 0, 45366.0, 0xF2) + number(1, 1, math.inf) +
                     number(1, 2, math.nan) + number(2, 0, 0.5625, 0xFC) + EOF)
    cells = list(zrz20t.read(path))
    assert [(c.name, c.kind) for c in cells] == [
        ("A1", "label"), ("B1", "number"), ("A2", "number"), ("B2", "number"), ("C2", "number"),
        ("A3", "number")]
    # Code page 437: 0x82 is é.
    assert cells[0].value == "Café" and cells[0].text == "Café"
    assert cells[1].value == 1234.5 and str(cells[1].format) == "currency:2"
    assert cells[1].text == "$1,234.50"
    assert cells[2].date == datetime.date(2024, 3, 15) and str(cells[2].format) == "date_dmy"
    assert cells[3].value is zrz20t.ERR and cells[4].value is zrz20t.NA
    assert cells[5].date == datetime.time(13, 30) and str(cells[5].format) == "time_hm"
    assert all(c.formula is None for c in cells)


def test_a_damaged_worksheet_gives_the_cells_before_the_damage(tmp_path):
    whole = BOF + number(0, 0, 1.0) + number(1, 0, 2.0) + EOF
    path = tmp_path / "cut.wk1"
    path.write_bytes(whole[:len(BOF) + 17 + 9])
    cells = zrz20t.read(path)
    assert next(cells).value == 1.0
    with pytest.raises(zrz20t.WorksheetError) as caught:
        next(cells)
    assert caught.value.name == "DAMAGED" and caught.value.detail


@pytest.mark.parametrize("content,code", [
    (b"Item,Price\nTea,3.50\n", "NOT_A_WORKSHEET"),
    (record(0x00, struct.pack("<H", 0x1000)) + EOF, "UNSUPPORTED_FORMAT"),
    (None, "CANNOT_OPEN"),
])
def test_what_is_no_worksheet_is_refused_at_once(tmp_path, content, code):
    path = tmp_path / "x.wk1"
    if content is not None:
        path.write_bytes(content)
    with pytest.raises(zrz20t.Error) as caught:
        zrz20t.read(path)
    assert caught.value.name == code


def test_what_the_writer_wrote_reads_back(tmp_path):
    path = tmp_path / "written.wk1"
    with zrz20t.Worksheet(path) as sheet:
        sheet.write(0, 0, 2.5, format="fixed:1")
        sheet.write(1, 0, 4.0)
        sheet.write(1, 1, "Grüße")
        sheet.write(1, 2, datetime.datetime(2024, 3, 15, 13, 30, 5))
        sheet.write_formula(2, 0, "@SUM($A$1..$A$2)", 6.5, format="fixed:2")
        sheet.write_formula(2, 1, "=AVERAGE($A$1:$A$2)", 3.25)
    cells = {c.name: c for c in zrz20t.read(path)}
    assert (cells["A1"].value, str(cells["A1"].format), cells["A1"].text) == (2.5, "fixed:1", "2.5")
    assert cells["B2"].value == "Grüße"
    assert cells["C2"].date == datetime.datetime(2024, 3, 15, 13, 30, 5)
    assert (cells["A3"].kind, cells["A3"].value, cells["A3"].text) == ("formula", 6.5, "6.50")
    assert cells["B3"].value == 3.25
    read = gnumeric_cells(path)
    assert (read[(2, 0)], read[(2, 1)]) == ("=sum($A$1:$A$2)", "=averagea($A$1:$A$2)")


@pytest.mark.parametrize("formula,code,position", [
    ("1+2*@FOO(3)", "UNKNOWN_FUNCTION", 4),
    ("@SUM(A1..", "FORMULA_SYNTAX", None),
    ("=IF(A1)", "ARGUMENT_COUNT", None),
])
def test_a_formula_that_does_not_compile_raises_and_the_worksheet_goes_on(tmp_path, formula,
                                                                           code, position):
    path = tmp_path / "f.wk1"
    with zrz20t.Worksheet(path) as sheet:
        with pytest.raises(zrz20t.FormulaError) as caught:
            sheet.write_formula(0, 0, formula)
        assert caught.value.name == code and caught.value.detail
        if position is not None:
            assert caught.value.position == position
        sheet.write(0, 0, 1)
    assert [c.value for c in zrz20t.read(path)] == [1.0]


def test_export_writes_the_librarys_csv_tsv_and_json_lines(tmp_path):
    # Column by column, as Lotus 1-2-3 saves its cells; a label with a
    # comma, a quote and a line break, a date, a byte that is no UTF-8.
    path = tmp_path / "columns.wk1"
    path.write_bytes(BOF + label(0, 0, b'Tea, "hot"\r\nnow') + label(1, 0, b"Caf\x82") +
                     number(0, 1, 3.5, 0xA2) + number(1, 1, 45366.0, 0xF2) + EOF)
    rows = list(csv.reader(io.StringIO(zrz20t.export(path).decode("utf-8"), newline="")))
    assert rows == [['Tea, "hot"\r\nnow', "3.5"], ["Café", "2024-03-15"]]
    tsv = zrz20t.export(path, view="tsv", dates="serial").decode("utf-8")
    assert list(csv.reader(io.StringIO(tsv, newline=""), delimiter="\t")) == [
        ['Tea, "hot"\r\nnow', "3.5"], ["Café", "45366"]]
    out = io.BytesIO()
    assert zrz20t.export(path, out, view="json", charset="raw", file="columns.wk1") is None
    lines = [json.loads(line) for line in out.getvalue().decode("utf-8").splitlines()]
    assert [(o["file"], o["cell"]) for o in lines] == [("columns.wk1", c) for c in
                                                        ("A1", "A2", "B1", "B2")]
    assert lines[1]["value"].encode("utf-8", "surrogateescape") == b"Caf\x82"
    assert lines[2]["text"] == "$3.50" and lines[3]["date"] == "2024-03-15"
    with pytest.raises(zrz20t.OptionError):
        zrz20t.export(path, view="xml")

    class Full:
        def write(self, data):
            raise OSError("the disk is full")

    with pytest.raises(OSError, match="the disk is full"):
        zrz20t.export(path, Full())
