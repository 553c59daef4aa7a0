"""zrz20t.Worksheet: the library's worksheet writer, cell by cell."""

from __future__ import annotations

import ctypes
import datetime
import numbers
import os
from typing import Union

from . import _library
from ._labels import LabelEncoder
from ._output_file import OutputFile
from .errors import CODES, CellError, check, error_for, option_error
from .formats import FormatLike, as_c_format

lib = _library.lib

TARGETS = {"2x": 0, "1a": 1}
ALIGNMENTS = {"left": 0, "right": 1, "center": 2}

Value = Union[int, float, str, datetime.date, datetime.datetime, None]


def c_datetime(value: datetime.date) -> _library.DateTime:
    """The zrz_datetime of a date or a date with its time of day."""
    if isinstance(value, datetime.datetime):
        return _library.DateTime(value.year, value.month, value.day, value.hour, value.minute,
                                 value.second + value.microsecond / 1e6)
    return _library.DateTime(value.year, value.month, value.day, 0, 0, 0.0)


def _cell_place(row: int, col: int) -> tuple:
    # ctypes wraps integers that do not fit the C type; a place that does
    # not fit is outside the worksheet whatever its low bits say.
    if not (0 <= row < 2**32 and 0 <= col < 2**16):
        code = CODES["CELL_OUT_OF_RANGE"]
        raise CellError(code, _library.error_message(code), None, f"row {row}, column {col}")
    return row, col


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

    def __init__(self, path: Union[str, os.PathLike], *, target: str = "2x",
                 charset: str = "common", buffer_size: int = 0) -> None:
        if target.lower() not in TARGETS:
            raise option_error(f"target must be 2x or 1a, not {target!r}")
        try:
            self._labels = LabelEncoder(charset)
        except ValueError as e:
            raise option_error(str(e)) from None
        self.path = os.fspath(path)
        self.cells = 0
        options = _library.WorksheetOptions(ctypes.sizeof(_library.WorksheetOptions),
                                            TARGETS[target.lower()], buffer_size)
        try:
            self._file = OutputFile(self.path)
        except OSError as e:
            raise error_for(CODES["CANNOT_CREATE"], self.path, e.strerror) from None
        self._sheet = ctypes.c_void_p()
        code = lib.zrz_worksheet_open(self._file.temporary.encode(), ctypes.byref(options),
                                      ctypes.byref(self._sheet))
        if code != _library.ZRZ_OK:
            self._file.discard()
            raise error_for(code, self.path)

    @property
    def replaced(self) -> int:
        """Characters of labels that the charset cannot hold, written as '?'."""
        return self._labels.replaced

    @property
    def closed(self) -> bool:
        return not self._sheet

    def _handle(self) -> ctypes.c_void_p:
        if not self._sheet:
            code = CODES["NULL_ARGUMENT"]
            raise error_for(code, self.path, "the worksheet is closed")
        return self._sheet

    def _check(self, sheet, code: int) -> None:
        # A refused call raises here, which is its report: the library
        # forgets it, so that close does not fail for it again (a failed
        # write it keeps).
        if code != _library.ZRZ_OK:
            lib.zrz_worksheet_clear_error(sheet)
        check(code, self.path)

    def write(self, row: int, col: int, value: Value, format: FormatLike = None, *,
              align: str = "left") -> None:
        """Writes one cell at row and col (both from 0).

        An int or float becomes a number cell (NaN and infinities are
        refused), a str a label (``align`` "left", "right" or "center";
        an empty str writes nothing), a ``datetime.date`` or
        ``datetime.datetime`` a date cell (by default in the date format
        ``date_dmy``), None nothing. ``format`` is a ``Format`` or a format
        name such as "fixed:2" (see ``zrz20t.formats``).
        """
        sheet = self._handle()
        row, col = _cell_place(row, col)
        if value is None:
            return
        if isinstance(value, str):
            if align not in ALIGNMENTS:
                raise option_error(f"align must be left, right or center, not {align!r}")
            self._check(sheet, lib.zrz_worksheet_write_label_aligned(
                sheet, row, col, self._labels.encode(value), ALIGNMENTS[align]))
        elif isinstance(value, datetime.date):
            c_format = as_c_format(format)
            self._check(sheet, lib.zrz_worksheet_write_date(
                sheet, row, col, ctypes.byref(c_datetime(value)),
                c_format and ctypes.byref(c_format)))
        elif isinstance(value, numbers.Real):
            c_format = as_c_format(format)
            self._check(sheet, lib.zrz_worksheet_write_number(
                sheet, row, col, float(value), c_format and ctypes.byref(c_format)))
        else:
            raise TypeError(f"a cell takes int, float, str, datetime.date or None, "
                            f"not {type(value).__name__}")
        if value != "":
            self.cells += 1

    def write_formula(self, row: int, col: int, text: str, value: float = 0.0,
                      format: FormatLike = None) -> None:
        """Writes a formula cell: the formula, which readers recalculate, and
        value, the number they show until they do.

        ``text`` is in Lotus notation ("@SUM(A1..A3)", "+A1*2", "$A$1") or,
        starting with "=", in today's common notation ("=SUM(A1:A3)"), which
        is compiled to the same formula where Lotus 1-2-3 has the function.
        A formula that does not compile raises ``FormulaError`` (its
        ``detail`` says what and where, ``position`` is the offset in text)
        and writes nothing; the worksheet goes on.

        >>> sheet.write_formula(2, 0, "@SUM(A1..A2)", 6.5)
        """
        sheet = self._handle()
        row, col = _cell_place(row, col)
        c_format = as_c_format(format)
        code = lib.zrz_worksheet_write_formula(sheet, row, col, text.encode(), float(value),
                                               c_format and ctypes.byref(c_format))
        if code != _library.ZRZ_OK:
            position = lib.zrz_worksheet_formula_error_position(sheet)
            message = (lib.zrz_worksheet_formula_error_message(sheet) or b"").decode(
                "utf-8", "replace")
            error = error_for(code, self.path, message or None)
            error.position = position if position >= 0 else None
            lib.zrz_worksheet_clear_error(sheet)  # raised: reported
            raise error
        self.cells += 1

    def set_column_width(self, col: int, width: int) -> None:
        """Sets a column's width in characters (1 to 240; 72 for target "1a"),
        before the first cell."""
        sheet = self._handle()
        _cell_place(0, col)
        if not 0 <= width < 2**16:
            width = 0
        self._check(sheet, lib.zrz_worksheet_set_column_width(sheet, col, width))

    def close(self) -> None:
        """Writes the rest and the end of the worksheet and puts it in place
        under its name. Raises the first write error; the file is then not
        left behind. Closing again does nothing."""
        if not self._sheet:
            return
        self._close_uncommitted()
        try:
            self._file.commit()
        except OSError as e:
            self._file.discard()
            raise error_for(CODES["WRITE_FAILED"], self.path, e.strerror) from None

    def _close_uncommitted(self) -> OutputFile:
        """Closes the worksheet into its temporary file and hands that over,
        for a caller that puts several worksheets in place together."""
        sheet, self._sheet = self._sheet, ctypes.c_void_p()
        code = lib.zrz_worksheet_close(sheet)
        if code != _library.ZRZ_OK:
            self._file.discard()
            raise error_for(code, self.path)
        return self._file

    def abandon(self) -> None:
        """Closes the worksheet and removes it: nothing is put in place."""
        if self._sheet:
            sheet, self._sheet = self._sheet, ctypes.c_void_p()
            lib.zrz_worksheet_close(sheet)
        self._file.discard()

    def __enter__(self) -> "Worksheet":
        return self

    def __exit__(self, exc_type, exc, tb) -> None:
        if exc_type is None:
            self.close()
        else:
            self.abandon()

    def __del__(self) -> None:
        # A worksheet dropped without close() is not a whole one.
        if getattr(self, "_sheet", None):
            self.abandon()

