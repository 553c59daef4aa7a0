"""zrz20t.Worksheet: the library's worksheet writer, cell by cell."""

from __future__ import annotations

import ctypes
import datetime
import errno
import numbers
import os
import re
import warnings
from typing import IO, Any, Optional, Tuple, Union

from . import _library
from ._labels import LabelEncoder
from ._output_file import OutputFile, Sink
from ._paths import (PathLike, is_binary_writer, is_path, object_name, path_text,
                     text_stream_error)
from .errors import (CODES, CellError, Error, LabelWarning, check, error_for, option_error, os_error,
                     type_error)
from .formats import Format, FormatLike, as_c_format

lib = _library.lib

TARGETS = {"2x": 0, "1a": 1}
ALIGNMENTS = {"left": 0, "right": 1, "center": 2}

Value = Union[int, float, str, datetime.date, datetime.datetime, None]
Destination = Union[PathLike, IO[bytes]]


def c_datetime(value: datetime.date) -> _library.DateTime:
    """The zrz_datetime of a date or a date with its time of day."""
    if isinstance(value, datetime.datetime):
        return _library.DateTime(value.year, value.month, value.day, value.hour, value.minute,
                                 value.second + value.microsecond / 1e6)
    return _library.DateTime(value.year, value.month, value.day, 0, 0, 0.0)


def _index(value: Any, argument: str) -> int:
    if isinstance(value, bool) or not isinstance(value, numbers.Integral):
        raise type_error(argument, "an int", value)
    return int(value)


def _cell_place(row: Any, col: Any) -> Tuple[int, int]:
    row = _index(row, "row")
    col = _index(col, "col")
    # Told here, with the place: ctypes would wrap a number past the C type.
    if not (0 <= row < _library.MAX_ROWS and 0 <= col < _library.MAX_COLUMNS):
        code = CODES["CELL_OUT_OF_RANGE"]
        raise CellError(code, _library.error_message(code), None,
                        f"row {row}, column {col} (rows go from 0 to 65535, columns from 0 to "
                        f"255)")
    return row, col


_A1 = re.compile(r"\$?([A-Za-z]{1,3})\$?([0-9]{1,7})\Z")


def cell_index(name: str) -> Tuple[int, int]:
    """(row, col) from 0 of a cell's name such as "B3" (or "$B$3")."""
    match = _A1.match(name)
    if not match or int(match.group(2)) < 1:
        code = CODES["CELL_OUT_OF_RANGE"]
        raise CellError(code, _library.error_message(code), None,
                        f"{name!r} is no cell name such as 'B3'")
    return int(match.group(2)) - 1, _letters(match.group(1))


def _letters(text: str) -> int:
    col = 0
    for ch in text.upper():
        col = col * 26 + ord(ch) - ord("A") + 1
    return col - 1


def _column(value: Any, argument: str) -> int:
    if isinstance(value, str):
        if not re.fullmatch(r"[A-Za-z]{1,3}", value):
            raise option_error(f"{argument} takes a column's letters or number, not {value!r}")
        col = _letters(value)
    else:
        col = _index(value, argument)
    return _cell_place(0, col)[1]


def _place(args: Tuple[Any, ...], call: str) -> Tuple[Tuple[int, int], Tuple[Any, ...]]:
    """The cell of a call's arguments, by name ("B3") or as row, col."""
    if args and isinstance(args[0], str):
        return cell_index(args[0]), args[1:]
    if len(args) < 2:
        raise type_error(call, "a cell's name or its row and col", None,
                         f"{len(args)} arguments")
    return _cell_place(args[0], args[1]), args[2:]


def _finite(value: Any) -> float:
    """A number as the double the writer takes; one past the doubles is
    refused as not finite (the writer refuses NaN and infinities)."""
    try:
        return float(value)
    except OverflowError:
        code = CODES["NOT_FINITE"]
        raise CellError(code, _library.error_message(code), None,
                        f"{value!r} lies past the largest double") from None


class Worksheet:
    """A worksheet being written, as a context manager::

        with zrz20t.Worksheet("prices.wk1") as sheet:
            sheet.set_column_width(0, 20)
            sheet.write(0, 0, "Tea")
            sheet.write(0, 1, 3.5, format="currency:2")
            sheet.write(0, 2, datetime.date(2024, 3, 15))

    Rows are written from the top down (a row may be repeated, never gone
    back to); column widths come before the first cell. The worksheet takes
    its name only when ``close()`` has written it whole; leaving the ``with``
    block by an exception closes it and leaves no file.

    Options: ``target`` "2x" (Lotus 1-2-3 2.x, the default) or "1a";
    ``charset`` for labels: "common" (default), "cp437", "cp850" or
    "latin1" (see ``zrz20t._labels``); ``buffer_size`` in bytes (0: the
    library's default).
    """

    def __init__(self, path: Destination, *, target: str = "2x",
                 charset: str = "common", buffer_size: int = 0) -> None:
        self._sheet = ctypes.c_void_p()
        self._file: Optional[OutputFile] = None
        if not isinstance(target, str) or target.lower() not in TARGETS:
            raise option_error(f"target must be 2x or 1a, not {target!r}")
        if not isinstance(charset, str):
            raise type_error("charset", "a str", charset)
        try:
            self._labels = LabelEncoder(charset)
        except ValueError as e:
            raise option_error(str(e)) from None
        if not isinstance(buffer_size, int) or isinstance(buffer_size, bool):
            raise type_error("buffer_size", "an int", buffer_size)
        if not 0 <= buffer_size < 2**32:
            raise option_error(f"buffer_size takes 0 to 4294967295 bytes, not {buffer_size!r}")
        self.cells = 0
        self._next_row = 0
        self._quiet = False  # a caller that reports the labels' notes itself
        options = _library.WorksheetOptions(ctypes.sizeof(_library.WorksheetOptions),
                                            TARGETS[target.lower()], buffer_size)
        if is_path(path):
            self.path: Optional[str] = path_text(path, "path")
            try:
                self._file = OutputFile(self.path)
            except OSError as e:
                raise os_error("CANNOT_CREATE", self.path, e) from None
            self._sink = Sink(fd=self._file.fd)
        elif is_binary_writer(path):
            self.path = object_name(path)  # type: ignore[arg-type]
            self._sink = Sink(stream=path)  # type: ignore[arg-type]
        elif callable(getattr(path, "write", None)):
            raise text_stream_error("path")
        else:
            raise type_error("path", "a path (str, bytes, os.PathLike) or a binary file object",
                             path)
        code = self._sink.open_worksheet(options, ctypes.byref(self._sheet))
        if code != _library.ZRZ_OK:
            self._discard()
            raise error_for(code, self.path)

    @property
    def replaced(self) -> int:
        """Characters of labels (and of formulas' texts) that the charset
        cannot hold, and control characters, written as '?'."""
        return self._labels.replaced

    @property
    def spaced(self) -> int:
        """Tabs and line breaks in labels, written as spaces."""
        return self._labels.spaced

    @property
    def closed(self) -> bool:
        return not self._sheet

    def _handle(self) -> ctypes.c_void_p:
        if not self._sheet:
            code = CODES["NULL_ARGUMENT"]
            raise error_for(code, self.path, "the worksheet is closed")
        return self._sheet

    def write(self, *args: Any, format: FormatLike = None, align: str = "left") -> None:
        """Writes one cell: ``write(row, col, value, format=None)`` (row and
        col from 0) or ``write("B3", value, format=None)``.

        An int or float (numpy's too) becomes a number cell (NaN and
        infinities are refused), a str a label (``align`` "left", "right" or
        "center"; an empty str writes nothing; a tab or line break becomes a
        space, another control character '?', both counted and told when
        the worksheet closes), a ``datetime.date`` or ``datetime.datetime``
        a date cell (by default in the date format ``date_dmy``), None
        nothing. ``format`` is a ``Format`` or a format name such as
        "fixed:2" (see ``zrz20t.formats``).
        """
        (row, col), rest = _place(args, "write")
        if len(rest) not in (1, 2):
            raise type_error("write", "(row, col, value[, format]) or (cell, value[, format])",
                             None, f"{len(args)} arguments")
        value = rest[0]
        if len(rest) == 2:
            format = rest[1]
        self._write(row, col, value, format, align)

    def _write(self, row: int, col: int, value: Any, format: FormatLike, align: str) -> None:
        sheet = self._handle()
        if value is None:
            return
        if isinstance(value, str):
            if not isinstance(align, str) or align not in ALIGNMENTS:
                raise option_error(f"align must be left, right or center, not {align!r}")
            self._check(lib.zrz_worksheet_write_label_aligned(sheet, row, col,
                                                              self._labels.encode(value),
                                                              ALIGNMENTS[align]))
        elif isinstance(value, datetime.date):
            if isinstance(value, datetime.datetime) and value.tzinfo is not None:
                raise option_error(f"a worksheet holds no time zone: write {value!r} as a "
                                   f"naive datetime (value.astimezone(zone).replace(tzinfo=None))")
            c_format = as_c_format(format)
            self._check(lib.zrz_worksheet_write_date(sheet, row, col,
                                                     ctypes.byref(c_datetime(value)),
                                                     c_format and ctypes.byref(c_format)))
        elif isinstance(value, numbers.Real):
            c_format = as_c_format(format)
            self._check(lib.zrz_worksheet_write_number(sheet, row, col, _finite(value),
                                                       c_format and ctypes.byref(c_format)))
        else:
            raise type_error("value", "int, float, str, datetime.date, datetime.datetime or None",
                             value)
        if value != "":
            self.cells += 1
        self._next_row = row + 1

    def write_row(self, *args: Any, format: FormatLike = None) -> None:
        """Writes values into one row from a cell on: ``write_row(row, col,
        values)`` or ``write_row("A3", values)``; None leaves a cell empty."""
        (row, col), rest = _place(args, "write_row")
        if len(rest) != 1:
            raise type_error("write_row", "(row, col, values) or (cell, values)", None,
                             f"{len(args)} arguments")
        values = rest[0]
        if isinstance(values, (str, bytes)) or not hasattr(values, "__iter__"):
            raise type_error("values", "an iterable of cell values", values)
        for k, value in enumerate(values):
            if value is not None:
                _cell_place(row, col + k)
                self._write(row, col + k, value, format, "left")

    def append(self, values: Any, *, format: FormatLike = None) -> None:
        """Writes values into the next row (the row below the last one
        written to, or the first), from column A."""
        row = self._next_row
        self.write_row(row, 0, values, format=format)
        self._next_row = row + 1

    def write_formula(self, *args: Any, format: FormatLike = None,
                      value: Optional[float] = None) -> None:
        """Writes a formula cell: the formula, which readers recalculate, and
        a value, the number they show until they do (0 by default).

        ``write_formula(row, col, text, value=0.0, format=None)`` or
        ``write_formula("C3", text, ...)``; xlsxwriter's order, ``(row,
        col, text, format, value)``, is taken too: a format (a str or a
        ``Format``) where the value stands is the format. ``text`` is in
        Lotus notation ("@SUM(A1..A3)", "+A1*2", "$A$1") or, starting with
        "=", in today's common notation ("=SUM(A1:A3)"), which is compiled
        to the same formula where Lotus 1-2-3 has the function. Its string
        constants are encoded as labels are. A formula that does not
        compile (a NUL in its text among the faults) raises ``FormulaError``
        (its ``detail`` says what and where, ``position`` is the offset in
        text) and writes nothing; the worksheet goes on.

        >>> sheet.write_formula(2, 0, "@SUM(A1..A2)", 6.5)
        """
        (row, col), rest = _place(args, "write_formula")
        if not 1 <= len(rest) <= 3:
            raise type_error("write_formula", "(row, col, text[, value[, format]])", None,
                             f"{len(args)} arguments")
        text = rest[0]
        more = list(rest[1:])
        if more and (isinstance(more[0], (str, Format)) or
                     (more[0] is None and len(more) == 2)):
            more.reverse()  # xlsxwriter's (format, value)
        if more:
            value = more[0] if value is None else value
        if len(more) == 2:
            format = more[1]
        if not isinstance(text, str):
            raise type_error("text", "a str", text)
        if value is None:
            value = 0.0
        if not isinstance(value, numbers.Real):
            raise type_error("value", "a number", value)
        sheet = self._handle()
        c_format = as_c_format(format)
        zero = text.find("\0")
        if zero >= 0:
            code = CODES["FORMULA_SYNTAX"]
            error = error_for(code, self.path, f"a formula cannot hold a 0 byte, at offset {zero}")
            error.position = zero
            raise error
        code = lib.zrz_worksheet_write_formula(sheet, row, col, self._labels.encode(text),
                                               _finite(value), c_format and ctypes.byref(c_format))
        if code != _library.ZRZ_OK:
            position = lib.zrz_worksheet_formula_error_position(sheet)
            message = (lib.zrz_worksheet_formula_error_message(sheet) or b"").decode(
                "utf-8", "replace")
            if position < 0:
                self._check(code)
            error = error_for(code, self.path, message or None)
            error.position = position
            lib.zrz_worksheet_clear_error(sheet)  # raised: reported
            raise error
        self.cells += 1
        self._next_row = row + 1

    def set_column_width(self, col: int, width: int) -> None:
        """Sets a column's width in characters (1 to 240; 72 for target "1a"),
        before the first cell."""
        self.set_column(col, col, width)

    def set_column(self, first: Union[int, str], last: Union[int, str], width: int) -> None:
        """Sets the width of the columns first to last (numbers from 0 or
        letters, "A" to "IV"), before the first cell."""
        sheet = self._handle()
        first_col = _column(first, "first")
        last_col = _column(last, "last")
        if not isinstance(width, int) or isinstance(width, bool):
            raise type_error("width", "an int", width)
        if last_col < first_col:
            raise option_error(f"last ({last!r}) comes before first ({first!r})")
        if not 0 <= width < 2**16:
            width = 0
        for col in range(first_col, last_col + 1):
            self._check(lib.zrz_worksheet_set_column_width(sheet, col, width))

    def close(self) -> None:
        """Writes the rest and the end of the worksheet and puts it in place
        under its name. Raises the first write error; the file is then not
        left behind. Closing again does nothing."""
        self._close(3)

    def _close(self, stacklevel: int) -> None:
        if not self._sheet:
            return
        self._close_uncommitted()
        if self._file is not None:
            try:
                self._file.commit()
            except OSError as e:
                self._file.discard()
                raise os_error("WRITE_FAILED", self.path, e) from None
        notes = self._labels.notes()
        if notes and not self._quiet:
            warnings.warn(f"{self.path or 'worksheet'}: " + "; ".join(notes), LabelWarning,
                          stacklevel=stacklevel)

    def _check(self, code: int) -> None:
        if code != _library.ZRZ_OK:
            # A refused call raises here, which is its report: the library
            # forgets it, so that close does not fail for it again (a failed
            # write it keeps).
            if self._sheet:
                lib.zrz_worksheet_clear_error(self._sheet)
            self._raise_write_error(code)

    def _raise_write_error(self, code: int) -> None:
        failure, self._sink.failure = self._sink.failure, None
        if isinstance(failure, OSError) and not isinstance(failure, Error):
            name = "DISK_FULL" if failure.errno == errno.ENOSPC else "WRITE_FAILED"
            raise os_error(name, self.path, failure) from failure
        if failure is not None:
            raise failure
        check(code, self.path)

    def _close_uncommitted(self) -> Optional[OutputFile]:
        """Closes the worksheet into its temporary file and hands that over,
        for a caller that puts several worksheets in place together."""
        sheet, self._sheet = self._sheet, ctypes.c_void_p()
        code = lib.zrz_worksheet_close(sheet)
        if code != _library.ZRZ_OK:
            self._discard()
            self._raise_write_error(code)
        return self._file

    def _discard(self) -> None:
        if self._file is not None:
            self._file.discard()

    def abandon(self) -> None:
        """Closes the worksheet and removes it: nothing is put in place (a
        file object has had the bytes written so far)."""
        if self._sheet:
            sheet, self._sheet = self._sheet, ctypes.c_void_p()
            lib.zrz_worksheet_close(sheet)
        self._discard()

    def __enter__(self) -> "Worksheet":
        return self

    def __exit__(self, exc_type: Any, exc: Any, tb: Any) -> None:
        if exc_type is None:
            self._close(3)
        else:
            self.abandon()

    def __del__(self) -> None:
        # A worksheet dropped without close() is not a whole one.
        if getattr(self, "_sheet", None):
            self.abandon()

