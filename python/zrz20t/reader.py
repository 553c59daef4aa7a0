"""zrz20t.read: the cells of a worksheet, over the library's reader."""

from __future__ import annotations

import ctypes
import datetime
import os
from dataclasses import dataclass
from typing import Iterator, Optional, Union

from . import _library
from .errors import error_for, option_error
from .formats import Format

lib = _library.lib


class Special:
    """Lotus's special values, ERR and NA, which no number stands for."""

    def __init__(self, name: str) -> None:
        self.name = name

    def __repr__(self) -> str:
        return f"zrz20t.{self.name}"

    def __reduce__(self):
        return (_special, (self.name,))


ERR = Special("ERR")
NA = Special("NA")


def _special(name: str) -> Special:
    return ERR if name == "ERR" else NA


Value = Union[float, str, Special, None]
DateValue = Union[datetime.date, datetime.datetime, datetime.time, None]


@dataclass(frozen=True)
class Cell:
    """One cell of a worksheet, in file order.

    ``row`` and ``col`` count from 0; ``kind`` is "number", "label",
    "formula" or "blank"; ``value`` the number (float), the label's text, a
    formula's cached number or text, ``ERR`` or ``NA``, or None for a blank
    cell; ``text`` the cell as Lotus shows it in its format ("$1,234.50",
    "15-Mar-24"); ``format`` its ``Format`` (``str()`` gives the name
    ``Worksheet.write`` takes); ``formula`` a formula's text in Lotus
    notation ("@SUM(B2..B4)"), else None; ``date`` the value as a
    ``datetime.date``, ``datetime.datetime`` or ``datetime.time`` for a cell
    in a date or time format, else None.
    """

    row: int
    col: int
    kind: str
    value: Value
    text: str
    format: Format
    formula: Optional[str]
    date: DateValue

    @property
    def name(self) -> str:
        """The cell's name, such as "B3"."""
        return column_name(self.col) + str(self.row + 1)


def column_name(col: int) -> str:
    """A column's letters: 0 is A, 25 Z, 26 AA, 255 IV."""
    letters = ""
    col += 1
    while col:
        col, rest = divmod(col - 1, 26)
        letters = chr(ord("A") + rest) + letters
    return letters


def _date(text: bytes) -> DateValue:
    if not text:
        return None
    iso = text.decode()
    try:
        if "T" in iso:
            return datetime.datetime.fromisoformat(iso)
        if ":" in iso:
            return datetime.time.fromisoformat(iso)
        return datetime.date.fromisoformat(iso)
    except ValueError:
        return None  # 29 February 1900, which Lotus counts and Python does not


def _cell(c: _library.ReaderCell, charset: str) -> Cell:
    raw = ctypes.string_at(c.text, c.text_length) if c.text_length else b""
    text_value = raw if charset == "raw" else raw.decode("utf-8", "replace")
    if c.value_type == _library.VALUE_NUMBER:
        value: Value = c.number
    elif c.value_type == _library.VALUE_TEXT:
        value = text_value
    elif c.value_type == _library.VALUE_ERR:
        value = ERR
    elif c.value_type == _library.VALUE_NA:
        value = NA
    else:
        value = None
    kind = _library.CELL_TYPES[c.type] if 0 <= c.type < len(_library.CELL_TYPES) else str(c.type)
    # The reader gives "" for a formula it cannot render.
    formula = (c.formula or b"").decode("utf-8", "replace") or None if kind == "formula" else None
    return Cell(row=c.row, col=c.column, kind=kind, value=value,
                text=(c.display or b"").decode("utf-8", "replace"),
                format=Format((c.format >> 4) & 7, c.format & 15), formula=formula,
                date=_date(c.date))


def read(path: Union[str, os.PathLike], *, charset: str = "auto",
         currency: Optional[str] = None) -> Iterator[Cell]:
    """The cells of the worksheet at path, one by one in file order, in
    constant memory.

    ``charset`` is the code page of the labels: "auto" (chosen by the file,
    as the library's reader chooses), "cp437", "cp850", "latin1", or "raw"
    for the bytes as they are (labels then come as bytes); ``currency`` the
    symbol currency cells show in ``text`` ("$" by default). A file that is
    no worksheet raises ``WorksheetError`` at once; a damaged one after the
    cells before the damage.

    >>> for cell in zrz20t.read("prices.wk1"):
    ...     print(cell.name, cell.kind, cell.value, cell.text)
    """
    if charset not in _library.READER_CHARSETS:
        raise option_error(f"charset takes {', '.join(_library.READER_CHARSETS)}, not {charset!r}")
    name = os.fspath(path)
    symbol = currency.encode() if currency is not None else None
    options = _library.ReaderOptions(ctypes.sizeof(_library.ReaderOptions),
                                     _library.READER_CHARSETS[charset], symbol)
    reader = ctypes.c_void_p()
    code = lib.zrz_reader_open(os.fsencode(name), ctypes.byref(options), ctypes.byref(reader))
    if code != _library.ZRZ_OK:
        detail = _detail(reader)
        lib.zrz_reader_close(reader)
        raise error_for(code, name, detail)
    return _Cells(reader, name, charset)


def export(path: Union[str, os.PathLike], out=None, *, view: str = "csv",
           charset: str = "auto", currency: Optional[str] = None, dates: str = "iso",
           formulas: bool = False, file: Optional[str] = None) -> Optional[bytes]:
    """The worksheet at path as CSV, TSV or JSON Lines, the library's
    exports (those of ``xnv2wk1 dump --csv``, ``--tsv``, ``--json``), in
    bounded memory: written to ``out`` (a binary file, anything with
    ``write``), or returned as bytes when ``out`` is None.

    ``view`` is "csv", "tsv" or "json"; ``dates`` "iso" or "serial" and
    ``formulas`` (their text instead of their values) apply to CSV and TSV;
    ``file`` puts a "file" key first on each JSON line; ``charset`` and
    ``currency`` are read()'s. The text is UTF-8 (with ``charset="raw"`` a
    label's bytes as they are in CSV; in JSON a byte of no UTF-8 character
    is the escape of a lone surrogate, which
    ``json.loads(line)["value"].encode("utf-8", "surrogateescape")`` turns
    back into the bytes).

    >>> zrz20t.export("prices.wk1", view="csv")
    b'Tea,3.5\n'
    """
    if view not in _library.EXPORT_VIEWS:
        raise option_error(f"view takes {', '.join(_library.EXPORT_VIEWS)}, not {view!r}")
    if dates not in ("iso", "serial"):
        raise option_error(f"dates takes iso or serial, not {dates!r}")
    if charset not in _library.READER_CHARSETS:
        raise option_error(f"charset takes {', '.join(_library.READER_CHARSETS)}, not {charset!r}")
    name = os.fspath(path)
    symbol = currency.encode() if currency is not None else None
    options = _library.ReaderOptions(ctypes.sizeof(_library.ReaderOptions),
                                     _library.READER_CHARSETS[charset], symbol)
    reader = ctypes.c_void_p()
    code = lib.zrz_reader_open(os.fsencode(name), ctypes.byref(options), ctypes.byref(reader))
    if code != _library.ZRZ_OK:
        detail = _detail(reader)
        lib.zrz_reader_close(reader)
        raise error_for(code, name, detail)
    gathered = []
    sink = gathered.append if out is None else out.write
    failure = []

    def take(_user, data, size):
        try:
            sink(ctypes.string_at(data, size))
            return 0
        except BaseException as e:  # handed back once the library has returned
            failure.append(e)
            return 1

    write = _library.WRITE_FUNCTION(take)
    o = _library.ExportOptions(ctypes.sizeof(_library.ExportOptions),
                               _library.EXPORT_VIEWS[view], 1 if dates == "serial" else 0,
                               1 if formulas else 0, os.fsencode(file) if file else None)
    try:
        code = lib.zrz_reader_export(reader, ctypes.byref(o), write, None)
        detail = _detail(reader)
    finally:
        lib.zrz_reader_close(reader)
    if failure:
        raise failure[0]
    if code != _library.ZRZ_OK:
        raise error_for(code, name, detail)
    return b"".join(gathered) if out is None else None


def _detail(reader: ctypes.c_void_p) -> Optional[str]:
    if not reader:
        return None
    message = (lib.zrz_reader_message(reader) or b"").decode("utf-8", "replace")
    if not message:
        message = (lib.zrz_reader_format_name(reader) or b"").decode("utf-8", "replace")
    return message or None


class _Cells:
    """The iterator read() returns: the reader is closed at the end, on an
    error, by close(), or when the iterator is dropped."""

    def __init__(self, reader: ctypes.c_void_p, name: str, charset: str) -> None:
        self._reader = reader
        self._name = name
        self._charset = charset
        self._cell = ctypes.POINTER(_library.ReaderCell)()

    def __iter__(self) -> "_Cells":
        return self

    def __next__(self) -> Cell:
        if not self._reader:
            raise StopIteration
        code = lib.zrz_reader_next(self._reader, ctypes.byref(self._cell))
        if code != _library.ZRZ_OK:
            detail = _detail(self._reader)
            self.close()
            raise error_for(code, self._name, detail)
        if not self._cell:
            self.close()
            raise StopIteration
        return _cell(self._cell.contents, self._charset)

    def close(self) -> None:
        """Closes the reader before the end."""
        if self._reader:
            reader, self._reader = self._reader, ctypes.c_void_p()
            lib.zrz_reader_close(reader)

    def __del__(self) -> None:
        if getattr(self, "_reader", None):
            self.close()
