"""zrz20t.read: the cells of a worksheet, over the library's reader."""

from __future__ import annotations

import ctypes
import datetime
import errno
import os
from dataclasses import dataclass
from typing import IO, Any, BinaryIO, Optional, Protocol, Tuple, Union, overload

from . import _library
from ._paths import (PathLike, is_binary_reader, is_path, object_name, path_text,
                     text_stream_error)
from .errors import Error, error_for, option_error, os_error, type_error
from .formats import Format

lib = _library.lib


class Special:
    """Lotus's special values, ERR and NA, which no number stands for."""

    def __init__(self, name: str) -> None:
        self.name = name

    def __repr__(self) -> str:
        return f"zrz20t.{self.name}"

    def __reduce__(self) -> Any:
        return (_special, (self.name,))


ERR = Special("ERR")
NA = Special("NA")


def _special(name: str) -> Special:
    return ERR if name == "ERR" else NA


Value = Union[float, str, bytes, Special, None]
Source = Union[PathLike, IO[bytes]]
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
    text_value: Union[str, bytes] = raw if charset == "raw" else raw.decode("utf-8", "replace")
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


def read(source: Source, *, charset: str = "auto",
         currency: Optional[str] = None) -> "Cells":
    """The cells of the worksheet at source, one by one in file order, in
    constant memory.

    ``source`` is a path (str, bytes, os.PathLike) or a binary file object,
    read from where it stands to the end and left open. ``charset`` is the
    code page of the labels: "auto" (chosen by the file, as the library's
    reader chooses), "cp437", "cp850", "latin1", or "raw" for the bytes as
    they are (labels then come as bytes); ``currency`` the symbol currency
    cells show in ``text`` ("$" by default). A file that is no worksheet
    raises ``WorksheetError`` at once; a damaged one after the cells before
    the damage. The cells are an iterator and a context manager, which
    closes the file at its end.

    >>> with zrz20t.read("prices.wk1") as cells:
    ...     for cell in cells:
    ...         print(cell.name, cell.kind, cell.value, cell.text)
    """
    if not isinstance(charset, str) or charset not in _library.READER_CHARSETS:
        raise option_error(f"charset takes {', '.join(_library.READER_CHARSETS)}, not {charset!r}")
    if currency is not None and not isinstance(currency, str):
        raise type_error("currency", "a str or None", currency)
    stream, name, owned = open_source(source, "source")
    symbol = currency.encode() if currency is not None else None
    options = _library.ReaderOptions(ctypes.sizeof(_library.ReaderOptions),
                                     _library.READER_CHARSETS[charset], symbol)
    cells = Cells(stream, name, owned, charset)
    reader = ctypes.c_void_p()
    code = lib.zrz_reader_open_function(cells._read_function, None, ctypes.byref(options),
                                        ctypes.byref(reader))
    if code != _library.ZRZ_OK:
        detail = _detail(reader)
        lib.zrz_reader_close(reader)
        cells._close_stream()
        cells._raise_read_failure()
        raise error_for(code, name, detail)
    cells._reader = reader
    return cells


def open_source(source: Source, argument: str) -> Tuple[BinaryIO, Optional[str], bool]:
    """(a binary stream, its name for messages, whether the package opened it)."""
    if is_path(source):
        name = path_text(source, argument)
        try:
            if os.path.isdir(name):
                raise IsADirectoryError(errno.EISDIR, os.strerror(errno.EISDIR), name)
            return open(name, "rb"), name, True
        except OSError as e:
            raise os_error("CANNOT_OPEN", name, e) from None
    if is_binary_reader(source):
        return source, object_name(source), False  # type: ignore
    if callable(getattr(source, "read", None)):
        raise text_stream_error(argument)
    raise type_error(argument, "a path (str, bytes, os.PathLike) or a binary file object", source)


class _BinaryWriter(Protocol):
    def write(self, data: bytes, /) -> Any: ...


@overload
def export(path: Union[str, "os.PathLike[str]"], out: None = None, *, view: str = "csv",
           charset: str = "auto", currency: Optional[str] = None, dates: str = "iso",
           formulas: bool = False, file: Optional[str] = None) -> bytes: ...


@overload
def export(path: Union[str, "os.PathLike[str]"], out: _BinaryWriter, *, view: str = "csv",
           charset: str = "auto", currency: Optional[str] = None, dates: str = "iso",
           formulas: bool = False, file: Optional[str] = None) -> None: ...


def export(path: Union[str, "os.PathLike[str]"], out: Optional[_BinaryWriter] = None, *,
           view: str = "csv", charset: str = "auto", currency: Optional[str] = None,
           dates: str = "iso", formulas: bool = False,
           file: Optional[str] = None) -> Optional[bytes]:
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
    gathered: list[bytes] = []
    sink = gathered.append if out is None else out.write
    failure: list[BaseException] = []

    def take(_user: Optional[int], data: int, size: int) -> int:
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


class Cells:
    """The cells read() gives: an iterator, and a context manager that closes
    the reader (and the file read() opened) on leaving. The reader is closed
    as well at the end, on an error, by close(), or when dropped."""

    def __init__(self, stream: BinaryIO, name: Optional[str], owned: bool,
                 charset: str) -> None:
        self._reader = ctypes.c_void_p()
        self._stream: Optional[BinaryIO] = stream
        self._owned = owned
        self._name = name
        self._charset = charset
        self._cell = ctypes.POINTER(_library.ReaderCell)()
        self._failure: Optional[BaseException] = None
        self._read_function = _library.READ_FUNCTION(self._read)

    def _read(self, _user: Any, buffer: int, size: int) -> int:
        # An exception must not pass through C; it is raised after the call.
        try:
            stream = self._stream
            if stream is None:
                return -1
            readinto = getattr(stream, "readinto", None)
            if readinto is not None:
                view = (ctypes.c_char * size).from_address(buffer)
                got = readinto(memoryview(view).cast("B"))
                return int(got or 0)
            block = stream.read(size)
            if isinstance(block, str):
                raise text_stream_error("source")
            block = block or b""
            if len(block) > size:
                raise ValueError("the file object gave more bytes than asked for")
            ctypes.memmove(buffer, block, len(block))
            return len(block)
        except BaseException as e:  # noqa: BLE001
            self._failure = e
            return -1

    def _raise_read_failure(self) -> None:
        failure, self._failure = self._failure, None
        if failure is None:
            return
        if isinstance(failure, OSError) and not isinstance(failure, Error):
            raise os_error("READ_FAILED", self._name, failure) from failure
        raise failure

    def __iter__(self) -> "Cells":
        return self

    def __next__(self) -> Cell:
        if not self._reader:
            raise StopIteration
        code = lib.zrz_reader_next(self._reader, ctypes.byref(self._cell))
        if code != _library.ZRZ_OK:
            detail = _detail(self._reader)
            self.close()
            self._raise_read_failure()
            raise error_for(code, self._name, detail)
        if not self._cell:
            self.close()
            raise StopIteration
        return _cell(self._cell.contents, self._charset)

    def _close_stream(self) -> None:
        stream, self._stream = self._stream, None
        if stream is not None and self._owned:
            stream.close()

    def close(self) -> None:
        """Closes the reader before the end (and the file read() opened)."""
        if self._reader:
            reader, self._reader = self._reader, ctypes.c_void_p()
            lib.zrz_reader_close(reader)
        self._close_stream()

    def __enter__(self) -> "Cells":
        return self

    def __exit__(self, *exc: Any) -> None:
        self.close()

    def __del__(self) -> None:
        if getattr(self, "_reader", None) or getattr(self, "_stream", None):
            self.close()
