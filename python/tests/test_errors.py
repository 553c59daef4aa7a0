"""Every failure is a zrz20t.Error and the built-in class a Python user
catches for its kind: a missing file is FileNotFoundError (with errno and
filename), a refused value ValueError, a refused type TypeError; and the
conversions' texts and statuses are xnv2wk1's."""

import errno
import gzip
import io
import os
import pathlib

import pytest

import zrz20t
from conftest import tool_run


def _read(path):
    return list(zrz20t.read(path))


def _worksheet(path):
    zrz20t.Worksheet(path).close()


def _convert_from(path):
    zrz20t.convert(path, path.parent / "out.wk1")


def _convert_to(path):
    zrz20t.convert(io.BytesIO(b"a,b\n1,2\n"), path)


@pytest.fixture
def locked(tmp_path):
    """A folder where no file can be made: read-only for a user, a sysfs
    folder for root, whom no mode stops."""
    if os.geteuid() == 0:
        if not os.path.isdir("/sys/kernel"):
            pytest.skip("root, and no sysfs")
        yield pathlib.Path("/sys/kernel")
        return
    folder = tmp_path / "locked"
    folder.mkdir()
    folder.chmod(0o500)
    yield folder
    folder.chmod(0o700)


FILE_CASES = [
    # what is done, on what, the built-in class, errno
    (_read, "missing.wk1", FileNotFoundError, errno.ENOENT),
    (_read, "folder", IsADirectoryError, errno.EISDIR),
    (_convert_from, "missing.csv", FileNotFoundError, errno.ENOENT),
    (_convert_from, "missing.xnv", FileNotFoundError, errno.ENOENT),
    (_convert_from, "folder", IsADirectoryError, errno.EISDIR),
    (_worksheet, "no-folder/x.wk1", FileNotFoundError, errno.ENOENT),
    (_worksheet, "folder", IsADirectoryError, errno.EISDIR),
    (_worksheet, "file/x.wk1", NotADirectoryError, errno.ENOTDIR),
    (_convert_to, "no-folder/x.wk1", FileNotFoundError, errno.ENOENT),
    (_convert_to, "folder", IsADirectoryError, errno.EISDIR),
    (_worksheet, "LOCKED/x.wk1", PermissionError, errno.EACCES),
    (_convert_to, "LOCKED/x.wk1", PermissionError, errno.EACCES),
]


@pytest.mark.parametrize("action,name,builtin,number", FILE_CASES,
                         ids=[f"{a.__name__[1:]}-{n}" for a, n, _, _ in FILE_CASES])
def test_a_file_failure_is_the_oserror_of_its_kind(tmp_path, locked, action, name, builtin,
                                                   number):
    (tmp_path / "folder").mkdir()
    (tmp_path / "file").write_text("")
    path = (locked / name.split("/", 1)[1]) if name.startswith("LOCKED") else tmp_path / name
    with pytest.raises(builtin) as caught:
        action(path)
    e = caught.value
    assert isinstance(e, zrz20t.FileError) and isinstance(e, zrz20t.Error)
    assert e.errno == number
    assert e.filename == str(path) and str(path) in str(e)
    assert [p for p in (tmp_path).rglob("*") if ".zrz20t-" in p.name] == []


def _sheet_call(call):
    def act(tmp_path):
        with zrz20t.Worksheet(tmp_path / "v.wk1") as sheet:
            call(sheet)
    return act


VALUE_CASES = [
    # what is done, the package's class, the built-in class, a word of the message
    (lambda p: zrz20t.convert(p / "a.csv", p / "o.wk1", colour="red"), zrz20t.OptionError,
     ValueError, "colour"),
    (_sheet_call(lambda s: s.write(70000, 0, 1)), zrz20t.CellError, ValueError, "row 70000"),
    (_sheet_call(lambda s: s.write_formula(0, 0, "@FOO(1)")), zrz20t.FormulaError, ValueError,
     "@FOO"),
    (lambda p: zrz20t.convert(io.BytesIO(b"PK\x03\x04\x14\x00" + bytes(64)), p / "o.wk1"),
     zrz20t.TableError, ValueError, "zip container"),
    (lambda p: _read(io.BytesIO(b"not a worksheet at all")), zrz20t.WorksheetError, ValueError,
     "worksheet"),
    (lambda p: zrz20t.read(p / "a.csv", charset="ebcdic"), zrz20t.OptionError, ValueError,
     "ebcdic"),
    # Types: the argument named.
    (_sheet_call(lambda s: s.write(0, 0, object())), zrz20t.ArgumentTypeError, TypeError,
     "value"),
    (_sheet_call(lambda s: s.write(1.0, 0, 1)), zrz20t.ArgumentTypeError, TypeError, "row"),
    (_sheet_call(lambda s: s.write("0", 1)), zrz20t.CellError, ValueError, "cell name"),
    (_sheet_call(lambda s: s.write(0, 1.5, 1)), zrz20t.ArgumentTypeError, TypeError, "col"),
    (_sheet_call(lambda s: s.write_formula(0, 0, b"1+2")), zrz20t.ArgumentTypeError, TypeError,
     "text"),
    (_sheet_call(lambda s: s.write_formula(0, 0, "1+2", "3")), zrz20t.ArgumentTypeError,
     TypeError, "value"),
    (_sheet_call(lambda s: s.set_column_width(0, "9")), zrz20t.ArgumentTypeError, TypeError,
     "width"),
    (_sheet_call(lambda s: s.write(0, 0, 1, format=3)), zrz20t.ArgumentTypeError, TypeError,
     "format"),
    (_sheet_call(lambda s: s.write(0, 0, 2**1100)), zrz20t.CellError, ValueError, "finite"),
    (lambda p: zrz20t.Worksheet(3.5), zrz20t.ArgumentTypeError, TypeError, "path"),
    (lambda p: zrz20t.Worksheet(p / "x.wk1", target=2), zrz20t.OptionError, ValueError,
     "target"),
    (lambda p: zrz20t.convert(object(), p / "o.wk1"), zrz20t.ArgumentTypeError, TypeError,
     "src"),
    (lambda p: zrz20t.convert(io.StringIO("a,b\n"), p / "o.wk1"), zrz20t.ArgumentTypeError,
     TypeError, "src"),
    (lambda p: zrz20t.convert(p / "a.csv", 7), zrz20t.ArgumentTypeError, TypeError, "dst"),
    (lambda p: zrz20t.read(None), zrz20t.ArgumentTypeError, TypeError, "source"),
]


@pytest.mark.parametrize("action,cls,builtin,word", VALUE_CASES,
                         ids=[f"{c.__name__}-{w}" for _, c, _, w in VALUE_CASES])
def test_a_refused_value_or_type_is_the_builtin_class(tmp_path, action, cls, builtin, word):
    (tmp_path / "a.csv").write_text("a,b\n1,2\n")
    with pytest.raises(builtin) as caught:
        action(tmp_path)
    assert isinstance(caught.value, cls) and isinstance(caught.value, zrz20t.Error)
    assert word in str(caught.value)


def test_errors_survive_pickling_as_a_process_pool_sends_them(tmp_path):
    import pickle

    with pytest.raises(FileNotFoundError) as caught:
        _read(tmp_path / "missing.wk1")
    again = pickle.loads(pickle.dumps(caught.value))
    assert type(again) is type(caught.value)
    assert (again.errno, again.filename, str(again)) == (errno.ENOENT, caught.value.filename,
                                                         str(caught.value))


BINARY = [
    ("a.xlsx", b"PK\x03\x04\x14\x00\x06\x00" + bytes(100)),
    ("a.xls", b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1" + bytes(100)),
    ("a.gz", gzip.compress(b"a,b\n1,2\n" * 10)),
    ("a.pdf", b"%PDF-1.4\n" + bytes(range(256))),
    ("a.bin", b"abc\0def\0" * 20),
]


@pytest.mark.parametrize("name,data", BINARY, ids=[b[0] for b in BINARY])
def test_binary_data_is_refused_in_the_words_of_the_tool(tmp_path, name, data):
    src = tmp_path / name
    src.write_bytes(data)
    status, said = tool_run(src, tmp_path / "tool.wk1")
    with pytest.raises(zrz20t.TableError) as caught:
        zrz20t.convert(src, tmp_path / "out.wk1")
    assert status == 2
    # The tool's text after the name, to the hint that names its options.
    text = said.split(f"{src}: ", 1)[1].split(";")[0].strip()
    assert text in str(caught.value), said


NOTES = [
    # name, table, the note's words
    ("break.csv", 'a,b\n"one\ntwo",2\n', "line break or tab inside fields became spaces"),
    ("snow.csv", "Wetter,Grad\nSchnee \u2603,-3\n", "'\u2603' (U+2603)"),
    ("quote.csv", 'a,b\nx,"open', "a quoted field is never closed"),
]


@pytest.mark.parametrize("name,text,words", NOTES, ids=[n[0] for n in NOTES])
def test_notes_give_the_status_the_tool_gives_and_strict_makes_them_warnings(tmp_path, name,
                                                                             text, words):
    src = tmp_path / name
    src.write_bytes(text if isinstance(text, bytes) else text.encode())
    status, said = tool_run(src, tmp_path / "tool.wk1")
    strict_status, _ = tool_run("--strict", src, tmp_path / "tool-strict.wk1")
    report = zrz20t.convert(src, tmp_path / "out.wk1")
    assert (status, strict_status) == (0, 12), said
    assert words in said
    assert (report.status, report.warnings) == ("written", [])
    assert len(report.notes) == 1 and words in report.notes[0]
    strict = zrz20t.convert(src, tmp_path / "strict.wk1", strict=True)
    assert (strict.status, strict.notes, strict.warnings) == ("warnings", [], report.notes)
