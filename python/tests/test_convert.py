"""zrz20t.convert: tables and documents, by name and from file objects, with
their options, splits, warnings and errors; every worksheet read back by
Gnumeric."""

import datetime
import io

import pytest

import zrz20t
from conftest import LINE_END, TAB, gnumeric_cells, leftovers, serial

TABLES = [
    # name, text, options, the cells Gnumeric reads
    ("prices.csv", "Item,Price\nTea,3.50\nCoffee,\"1,234.50\"\n", {},
     {(0, 0): "Item", (0, 1): "Price", (1, 0): "Tea", (1, 1): 3.5, (2, 0): "Coffee",
      (2, 1): 1234.5}),
    ("european.csv", "Artikel;Preis\nTee;3,50\nKaffee;1.234,56\n",
     {"delimiter": ";", "decimal_comma": True},
     {(0, 0): "Artikel", (0, 1): "Preis", (1, 0): "Tee", (1, 1): 3.5, (2, 0): "Kaffee",
      (2, 1): 1234.56}),
    # The separator and the decimal comma told by the content.
    ("european.txt", "Artikel;Preis\nTee;3,50\nKaffee;1.234,56\n", {},
     {(0, 0): "Artikel", (0, 1): "Preis", (1, 0): "Tee", (1, 1): 3.5, (2, 0): "Kaffee",
      (2, 1): 1234.56}),
    ("points.txt", "a;b\nx;3,50\n", {"decimal_comma": False},
     {(0, 0): "a", (0, 1): "b", (1, 0): "x", (1, 1): "3,50"}),
    ("codes.tsv", "Zip\tCount\n02134\t5\n", {},
     {(0, 0): "Zip", (0, 1): "Count", (1, 0): "02134", (1, 1): 5.0}),
    ("kept.csv", "Zip,Count\n12345,5\n", {"text_columns": ["Zip"]},
     {(0, 0): "Zip", (0, 1): "Count", (1, 0): "12345", (1, 1): 5.0}),
    ("by-number.csv", "Zip,Count\n12345,5\n", {"text_columns": [2]},
     {(0, 0): "Zip", (0, 1): "Count", (1, 0): 12345.0, (1, 1): "5"}),
    ("dates.csv", "Day,Sold\n15.03.2024,7\n2024-03-16,8\n", {"dates": "dmy"},
     {(0, 0): "Day", (0, 1): "Sold", (1, 0): float(serial(datetime.date(2024, 3, 15))),
      (1, 1): 7.0, (2, 0): float(serial(datetime.date(2024, 3, 16))), (2, 1): 8.0}),
    ("plain.csv", "a,b\n1,2\n", {"no_inference": True},
     {(0, 0): "a", (0, 1): "b", (1, 0): "1", (1, 1): "2"}),
    ("latin.txt", "Stra\xdfe\t1\n".encode("latin1"), {"encoding": "latin1"},
     {(0, 0): "Straße", (0, 1): 1.0}),
    # Not UTF-8: read as Windows-1252.
    ("windows.txt", "Stra\xdfe\t1\n".encode("cp1252"), {}, {(0, 0): "Straße", (0, 1): 1.0}),
    ("skipped.csv", "# note\nx,1\n", {"comment": "#"}, {(0, 0): "x", (0, 1): 1.0}),
    # No extension: the content decides.
    ("no-extension", "x\ty\n1\t2\n", {}, {(0, 0): "x", (0, 1): "y", (1, 0): 1.0, (1, 1): 2.0}),
]


@pytest.mark.parametrize("name,text,options,cells", TABLES, ids=[t[0] for t in TABLES])
def test_a_table_gives_its_cells(tmp_path, name, text, options, cells):
    src = tmp_path / name
    src.write_bytes(text if isinstance(text, bytes) else text.encode())
    dst = tmp_path / "out.wk1"
    report = zrz20t.convert(src, dst, **options)
    assert gnumeric_cells(dst) == cells
    assert report.worksheets == [str(dst)]
    assert report.cells == len(cells)
    assert report.rows == max(r for r, _ in cells) + 1
    assert (report.status, report.warnings) == ("written", [])
    assert report.seconds > 0


DOCUMENT = b"Tea" + TAB + b"$3.50" + LINE_END + b"Coffee" + TAB + b"12"
DOCUMENT_CELLS = {(0, 0): "Tea", (0, 1): 3.5, (1, 0): "Coffee", (1, 1): 12.0}


@pytest.mark.parametrize("source", ["doc.xnv", "doc.dat", "doc.tsv", "file object"])
def test_a_document_by_name_or_content_goes_to_the_converter(tmp_path, source):
    src = tmp_path / ("doc.xnv" if source == "file object" else source)
    src.write_bytes(DOCUMENT)
    dst = tmp_path / "doc.wk1"
    if source == "file object":
        report = zrz20t.convert(io.BytesIO(DOCUMENT), dst, format="1")
    else:
        report = zrz20t.convert(src, dst, format="1", options=["/N"])
    assert report.kind == "document"
    assert gnumeric_cells(dst) == DOCUMENT_CELLS
    assert (report.rows, report.cells) == (2, 4)
    assert src.read_bytes() == DOCUMENT, "the converter must keep its input"


def test_a_table_from_a_file_object_is_told_by_its_content(tmp_path):
    dst = tmp_path / "t.wk1"
    report = zrz20t.convert(io.BytesIO(b"a\tb\n1\t2\n"), dst)
    assert report.kind == "tsv"
    assert gnumeric_cells(dst) == {(0, 0): "a", (0, 1): "b", (1, 0): 1.0, (1, 1): 2.0}
    with pytest.raises(TypeError):
        zrz20t.convert(io.StringIO("a,b\n"), dst)


def test_a_long_table_is_split_into_worksheets_each_with_the_header(tmp_path):
    src = tmp_path / "long.csv"
    src.write_text("Item,N\n" + "".join(f"i{k},{k}\n" for k in range(5)))
    report = zrz20t.convert(src, tmp_path / "long.wk1", sheet_rows=3)
    names = [p.rsplit("/", 1)[-1] for p in report.worksheets]
    assert names == ["long.wk1", "long-2.wk1", "long-3.wk1"]
    for part, first in zip(report.worksheets, (0, 2, 4)):
        cells = gnumeric_cells(part)
        assert cells[(0, 0)] == "Item" and cells[(1, 1)] == float(first)
    assert report.cells == 2 + 5 * 2


def test_a_replaced_character_is_a_note_and_strict_makes_it_a_warning(tmp_path):
    src = tmp_path / "snow.csv"
    src.write_text("Wetter,Grad\nSchnee \u2603,-3\n")
    report = zrz20t.convert(src, tmp_path / "snow.wk1")
    assert report.status == "written"
    assert len(report.notes) == 1 and "U+2603" in report.notes[0]
    strict = zrz20t.convert(src, tmp_path / "snow.wk1", strict=True)
    assert strict.status == "warnings" and strict.warnings == report.notes
    assert gnumeric_cells(tmp_path / "snow.wk1")[(1, 0)] == "Schnee ?"


ERRORS = [
    # name, input, options, exception, code name
    ("missing.csv", None, {}, zrz20t.FileError, "CANNOT_OPEN"),
    ("a.csv", "a,b\n", {"colour": "red"}, zrz20t.OptionError, "BAD_OPTION"),
    ("a.csv", "a,b\n", {"delimiter": ";;"}, zrz20t.OptionError, "BAD_OPTION"),
    ("a.csv", "a,b\n", {"dates": "someday"}, zrz20t.OptionError, "BAD_OPTION"),
    ("a.csv", "a,b\n1,2\n", {"text_columns": ["Nope"]}, zrz20t.OptionError, "UNKNOWN_COLUMN"),
    ("a.csv", "h\n1\n2\n3\n", {"sheet_rows": 2, "on_limit": "error"}, zrz20t.LimitError,
     "TOO_MANY_ROWS"),
    ("a.xlsx", b"PK\x03\x04\x14\x00\x06\x00", {}, zrz20t.TableError, "NOT_A_TABLE"),
    ("a.txt", "a,b;c\nd;e,f\n", {}, zrz20t.TableError, "UNDECIDED_DELIMITER"),
    ("a.xnv", None, {}, FileNotFoundError, "CANNOT_OPEN"),
]


@pytest.mark.parametrize("name,text,options,exception,code", ERRORS,
                         ids=[f"{e[4].lower()}-{e[0]}" for e in ERRORS])
def test_a_failure_raises_its_error_and_leaves_what_was_there(tmp_path, name, text, options,
                                                              exception, code):
    src = tmp_path / name
    if text is not None:
        src.write_bytes(text if isinstance(text, bytes) else text.encode())
    dst = tmp_path / "out.wk1"
    dst.write_bytes(b"earlier")
    with pytest.raises(exception) as caught:
        zrz20t.convert(src, dst, **options)
    e = caught.value
    assert isinstance(e, zrz20t.Error)
    assert e.name == code
    assert e.message and e.message in str(e)
    assert dst.read_bytes() == b"earlier"
    assert leftovers(tmp_path) == []


def test_the_input_itself_is_never_the_output(tmp_path):
    src = tmp_path / "a.csv"
    src.write_text("a,b\n")
    with pytest.raises(zrz20t.FileError) as caught:
        zrz20t.convert(src, tmp_path / "." / "a.csv")
    assert caught.value.name == "SAME_FILE"
    assert src.read_text() == "a,b\n"
