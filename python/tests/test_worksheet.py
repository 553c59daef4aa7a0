"""zrz20t.Worksheet: every kind of value, formats, widths, code pages, the
writer's refusals, and no file after an exception; read back by Gnumeric."""

import datetime
import math
import warnings

import pytest

import zrz20t
from conftest import gnumeric_cells, leftovers, serial


def test_every_kind_of_value_becomes_its_cell(tmp_path):
    path = tmp_path / "kinds.wk1"
    moment = datetime.datetime(2024, 3, 15, 13, 30)
    with zrz20t.Worksheet(path) as sheet:
        sheet.set_column_width(0, 20)
        sheet.write(0, 0, "Café")
        sheet.write(0, 1, 3.5, format="currency:2")
        sheet.write(0, 2, -7)
        sheet.write(0, 3, True)
        sheet.write(1, 0, datetime.date(2024, 3, 15))
        sheet.write(1, 1, moment, format="time_hm")
        sheet.write(1, 2, None)
        sheet.write(1, 3, "Total", align="right")
        sheet.write(2, 0, "")
    assert gnumeric_cells(path) == {
        (0, 0): "Café", (0, 1): 3.5, (0, 2): -7.0, (0, 3): 1.0,
        (1, 0): float(serial(datetime.date(2024, 3, 15))), (1, 1): serial(moment),
        (1, 3): "Total",
    }
    assert sheet.cells == 7 and sheet.closed


@pytest.mark.parametrize("charset,label,read,replaced", [
    ("common", "Grüße ☃", "Grüße ?", 1),
    ("common", "Smørrebrød", "Sm?rrebr?d", 2),   # ø is at different bytes in 437 and 850
    ("cp850", "Smørrebrød", "Smørrebrød", 0),     # Gnumeric reads code page 850
    ("latin1", "plain", "plain", 0),
])
def test_labels_go_into_the_charset_with_replacements_counted(tmp_path, charset, label, read,
                                                              replaced):
    path = tmp_path / "labels.wk1"
    with warnings.catch_warnings(record=True) as told:
        warnings.simplefilter("always")
        with zrz20t.Worksheet(path, charset=charset) as sheet:
            sheet.write(0, 0, label)
    assert [w.category for w in told] == [zrz20t.LabelWarning] * (replaced > 0)
    assert gnumeric_cells(path) == {(0, 0): read}
    assert sheet.replaced == replaced


REFUSALS = [
    # what is done after a cell in row 3, the code name
    (lambda s: s.write(2, 0, 1), "ROW_ORDER"),
    (lambda s: s.write(3, 256, 1), "CELL_OUT_OF_RANGE"),
    (lambda s: s.write(3, 2**16, 1), "CELL_OUT_OF_RANGE"),
    (lambda s: s.write(-1, 0, 1), "CELL_OUT_OF_RANGE"),
    (lambda s: s.write(3, 1, math.nan), "NOT_FINITE"),
    (lambda s: s.write(3, 1, datetime.date(1899, 12, 31)), "BAD_DATE"),
    (lambda s: s.write(3, 1, 2.5, format="fixed:16"), "BAD_FORMAT"),
    (lambda s: s.write(3, 1, 2.5, format="bold"), "BAD_FORMAT"),
    (lambda s: s.write(3, 1, "x" * 65529), "LABEL_TOO_LONG"),
    (lambda s: s.set_column_width(0, 10), "WIDTH_AFTER_CELLS"),
]


@pytest.mark.parametrize("action,code", REFUSALS, ids=[r[1].lower() for r in REFUSALS])
def test_a_refused_cell_raises_and_writes_nothing(tmp_path, action, code):
    path = tmp_path / "refused.wk1"
    with zrz20t.Worksheet(path) as sheet:
        sheet.write(3, 0, "kept")
        with pytest.raises(zrz20t.CellError) as caught:
            action(sheet)
        assert caught.value.name == code
        sheet.write(3, 1, "after")
    assert gnumeric_cells(path) == {(3, 0): "kept", (3, 1): "after"}


@pytest.mark.parametrize("width,code", [(0, "BAD_WIDTH"), (241, "BAD_WIDTH"), (2**16, "BAD_WIDTH")])
def test_widths_outside_the_target_are_refused(tmp_path, width, code):
    with zrz20t.Worksheet(tmp_path / "w.wk1") as sheet:
        with pytest.raises(zrz20t.CellError) as caught:
            sheet.set_column_width(0, width)
        assert caught.value.name == code
    with zrz20t.Worksheet(tmp_path / "w1a.wk1", target="1a") as sheet:
        sheet.set_column_width(0, 72)
        with pytest.raises(zrz20t.CellError):
            sheet.set_column_width(1, 73)


def test_leaving_by_an_exception_leaves_no_file(tmp_path):
    path = tmp_path / "never.wk1"
    with pytest.raises(KeyError):
        with zrz20t.Worksheet(path) as sheet:
            sheet.write(0, 0, 1)
            raise KeyError("stop")
    assert not path.exists() and leftovers(tmp_path) == []
    # A worksheet that was there stays as it was.
    path.write_bytes(b"earlier")
    with pytest.raises(TypeError):
        with zrz20t.Worksheet(path) as sheet:
            sheet.write(0, 0, object())
    assert path.read_bytes() == b"earlier" and leftovers(tmp_path) == []


def test_opening_where_no_file_can_be_made_raises(tmp_path):
    with pytest.raises(zrz20t.FileError) as caught:
        zrz20t.Worksheet(tmp_path / "no-such-folder" / "x.wk1")
    assert caught.value.name == "CANNOT_CREATE"
    with pytest.raises(zrz20t.OptionError):
        zrz20t.Worksheet(tmp_path / "x.wk1", charset="ebcdic")


def test_a1_names_rows_of_values_and_ranges_of_widths(tmp_path):
    path = tmp_path / "conveniences.wk1"
    with zrz20t.Worksheet(path) as sheet:
        sheet.set_column("A", "C", 12)
        sheet.set_column(3, 3, 4)
        sheet.append(["Item", "Price", None, "n"])
        sheet.append(["Tea", 3.5])
        sheet.write("B3", 4.25, "fixed:2")
        sheet.write_row("A4", ["Total"])
        # xlsxwriter's order (format, value) and this package's (value, format).
        sheet.write_formula("B4", "@SUM($B$2..$B$3)", "fixed:2", 7.75)
        sheet.write_formula(3, 2, "+$B$4*2", 15.5, "fixed:1")
        sheet.append(["after"])
    assert gnumeric_cells(path) == {
        (0, 0): "Item", (0, 1): "Price", (0, 3): "n", (1, 0): "Tea", (1, 1): 3.5,
        (2, 1): 4.25, (3, 0): "Total", (3, 1): "=sum($B$2:$B$3)", (3, 2): "=$B$4*2",
        (4, 0): "after"}
    cells = {c.name: c for c in zrz20t.read(path)}
    assert (str(cells["B4"].format), cells["B4"].value) == ("fixed:2", 7.75)
    assert (str(cells["C4"].format), cells["C4"].value) == ("fixed:1", 15.5)
