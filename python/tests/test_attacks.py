"""What a careless or hostile caller gives: many threads at once, control
characters and NULs in labels and formulas, names that are not UTF-8,
bytes paths, file objects."""

import concurrent.futures
import io
import os
import stat
import warnings

import pytest

import zrz20t
from conftest import gnumeric_cells, leftovers


def test_sixteen_threads_converting_and_writing_make_files_of_the_umask_mode(tmp_path):
    mask = os.umask(0o027)  # set once here, before any thread runs
    try:
        src = tmp_path / "in.csv"
        src.write_text("a,b\n1,2\n")

        def job(k):
            made = []
            for n in range(20):
                out = tmp_path / f"t{k}-{n}"
                if n % 3 == 0:
                    zrz20t.convert(src, f"{out}.wk1")
                    made.append(f"{out}.wk1")
                elif n % 3 == 1:
                    with zrz20t.Worksheet(f"{out}.wk1") as sheet:
                        sheet.write(0, 0, n)
                    made.append(f"{out}.wk1")
                else:
                    # A file the thread makes itself, as any program would.
                    with open(f"{out}.txt", "w") as f:
                        f.write("x")
                    made.append(f"{out}.txt")
            return made

        with concurrent.futures.ThreadPoolExecutor(16) as pool:
            made = [p for done in pool.map(job, range(16)) for p in done]
    finally:
        os.umask(mask)
    modes = {oct(stat.S_IMODE(os.stat(p).st_mode)) for p in made}
    assert len(made) == 16 * 20 and modes == {oct(0o640)}
    assert leftovers(tmp_path) == []


def test_a_replaced_file_keeps_its_mode(tmp_path):
    path = tmp_path / "kept.wk1"
    path.write_bytes(b"earlier")
    path.chmod(0o604)
    with zrz20t.Worksheet(path) as sheet:
        sheet.write(0, 0, 1)
    assert stat.S_IMODE(path.stat().st_mode) == 0o604


LABELS = [
    # label, what Gnumeric reads, replaced, spaced
    ("two\nlines", "two lines", 0, 1),
    ("tab\there", "tab here", 0, 1),
    ("cr\r\nlf", "cr  lf", 0, 2),
    ("ab\0cd", "ab?cd", 1, 0),
    ("bell\x07 del\x7f", "bell? del?", 2, 0),
]


@pytest.mark.parametrize("label,read,replaced,spaced", LABELS, ids=[repr(l[0]) for l in LABELS])
def test_control_characters_in_labels_become_spaces_or_question_marks_with_a_warning(
        tmp_path, label, read, replaced, spaced):
    path = tmp_path / "labels.wk1"
    with pytest.warns(zrz20t.LabelWarning):
        with zrz20t.Worksheet(path) as sheet:
            sheet.write(0, 0, label)
    assert gnumeric_cells(path) == {(0, 0): read}
    assert (sheet.replaced, sheet.spaced) == (replaced, spaced)


def test_plain_labels_give_no_warning(tmp_path):
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        with zrz20t.Worksheet(tmp_path / "plain.wk1") as sheet:
            sheet.write(0, 0, "plain text, Café")


def _gnumeric_formulas(path):
    import gzip
    import subprocess
    import xml.etree.ElementTree as ET

    out = f"{path}.gnumeric"
    subprocess.run(["ssconvert", str(path), out], check=True, capture_output=True)
    root = ET.fromstring(gzip.open(out).read())
    return {(int(c.get("Row")), int(c.get("Col"))): c.text
            for c in root.iter("{http://www.gnumeric.org/v10.dtd}Cell")}


def test_a_nul_in_a_formula_is_refused_and_string_constants_are_encoded_as_labels(tmp_path):
    path = tmp_path / "f.wk1"
    with zrz20t.Worksheet(path, charset="cp850") as sheet:
        with pytest.raises(zrz20t.FormulaError) as caught:
            sheet.write_formula(0, 0, "1+2\0+1000")
        assert caught.value.position == 3 and isinstance(caught.value, ValueError)
        sheet.write_formula(0, 0, '@UPPER("café")')
    gnumeric_cells(path)  # skips without Gnumeric
    assert _gnumeric_formulas(path) == {(0, 0): '=upper("café")'}


def test_a_name_that_is_not_utf8_and_bytes_paths_are_written_and_read(tmp_path):
    raw = os.fsencode(tmp_path) + b"/caf\xe9.wk1"
    name = os.fsdecode(raw)  # surrogate-escaped, as os.listdir gives it
    with zrz20t.Worksheet(name) as sheet:
        sheet.write(0, 0, 1.5)
    assert [c.value for c in zrz20t.read(raw)] == [1.5]
    src = tmp_path / "t.csv"
    src.write_text("a\n1\n")
    zrz20t.convert(os.fsencode(src), raw + b".2")
    assert [c.value for c in zrz20t.read(name + ".2")] == ["a", 1.0]
    assert os.listdir(tmp_path).count("caf\udce9.wk1") == 1 and leftovers(tmp_path) == []


def test_file_objects_in_and_out(tmp_path):
    out = io.BytesIO()
    with zrz20t.Worksheet(out) as sheet:
        sheet.write("A1", "Tea")
        sheet.write("B1", 3.5)
    (tmp_path / "obj.wk1").write_bytes(out.getvalue())
    assert gnumeric_cells(tmp_path / "obj.wk1") == {(0, 0): "Tea", (0, 1): 3.5}
    with zrz20t.read(io.BytesIO(out.getvalue())) as cells:
        assert [(c.name, c.value) for c in cells] == [("A1", "Tea"), ("B1", 3.5)]
    converted = io.BytesIO()
    report = zrz20t.convert(io.BytesIO(b"a;b\n1;2\n"), converted)
    assert report.worksheets == [] and report.cells == 4
    assert [c.value for c in zrz20t.read(io.BytesIO(converted.getvalue()))] == ["a", "b", 1.0,
                                                                                2.0]
    with open(tmp_path / "f.wk1", "wb") as f:
        zrz20t.convert(io.BytesIO(b"x\n1\n2\n3\n"), f)
    assert [c.value for c in zrz20t.read(tmp_path / "f.wk1")] == ["x", 1.0, 2.0, 3.0]
    with pytest.raises(zrz20t.LimitError):
        zrz20t.convert(io.BytesIO(b"h\n1\n2\n3\n"), io.BytesIO(), sheet_rows=2)


def test_frames_to_and_from_file_objects(tmp_path):
    pandas = pytest.importorskip("pandas")
    df = pandas.DataFrame({"a": [1.5, 2.5], "b": ["x", "y"]})
    out = io.BytesIO()
    assert zrz20t.write_frame(df, out).worksheets == []
    pandas.testing.assert_frame_equal(zrz20t.read_frame(io.BytesIO(out.getvalue())), df)
    with pytest.raises(zrz20t.LimitError):
        zrz20t.write_frame(df, io.BytesIO(), sheet_rows=2)
