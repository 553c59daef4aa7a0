"""The shared library and the C declarations the package calls.

Every call of the package goes through here: the structures mirror
``include/zrz20t/*.h`` member for member, and the prototypes give ctypes
the argument and result types, so that a mismatch shows as a TypeError in
Python rather than as a wrong value in C.
"""

from __future__ import annotations

import ctypes
import ctypes.util
import os
from ctypes import (
    CFUNCTYPE,
    POINTER,
    Structure,
    c_char_p,
    c_double,
    c_int16,
    c_int32,
    c_size_t,
    c_uint16,
    c_uint32,
    c_uint64,
    c_void_p,
)
from pathlib import Path
from typing import Any

LIBRARY_VARIABLE = "ZRZ20T_LIBRARY"


def _find() -> str:
    """The library to load: ZRZ20T_LIBRARY, else the one installed inside the
    package, else one the system's loader finds."""
    named = os.environ.get(LIBRARY_VARIABLE)
    if named:
        return named
    inside = Path(__file__).with_name("libzrz20t.so")
    if inside.exists():
        return str(inside)
    found = ctypes.util.find_library("zrz20t")
    if found:
        return found
    raise ImportError(
        "zrz20t: no libzrz20t.so inside the package and none installed; build the package "
        f"from the source tree or set {LIBRARY_VARIABLE} to the library's path"
    )


# ---- zrz20t/common.h --------------------------------------------------------

ZRZ_OK = 0


# ---- zrz20t/worksheet.h -----------------------------------------------------

MAX_ROWS = 65536
MAX_COLUMNS = 256
MAX_LABEL_LENGTH = 65528


class WorksheetOptions(Structure):
    _fields_ = [("size", c_uint32), ("target", c_int32), ("buffer_size", c_uint32),
                ("charset", c_int32), ("cell_order", c_int32), ("sort_memory", c_uint32)]


class CellFormat(Structure):
    _fields_ = [("type", c_int32), ("decimals", c_int32)]


class DateTime(Structure):
    _fields_ = [
        ("year", c_int32),
        ("month", c_int32),
        ("day", c_int32),
        ("hour", c_int32),
        ("minute", c_int32),
        ("second", c_double),
    ]


# ---- zrz20t/table.h ---------------------------------------------------------

TABLE_AUTO, TABLE_CSV, TABLE_TSV, TABLE_TEXT = 0, 1, 2, 3
TABLE_KIND_GUESSED = 1
TABLE_DECIMAL_POINT = 2
TABLE_BINARY_DOCUMENT = 1
TABLE_DEFAULT_ROWS = 32768
TABLE_DEFAULT_LABEL_LIMIT = 16367


class TableOptions(Structure):
    _fields_ = [
        ("size", c_uint32),
        ("kind", c_int32),
        ("encoding", c_int32),
        ("delimiter", c_int32),
        ("decimal_comma", c_int32),
        ("no_inference", c_int32),
        ("dates", c_int32),
        ("currency", c_char_p),
        ("text_columns", POINTER(c_char_p)),
        ("text_column_count", c_uint32),
        ("skip_lines", c_uint32),
        ("comment", c_int32),
        ("charset", c_int32),
        ("header", c_int32),
        ("on_limit", c_int32),
        ("max_rows", c_uint32),
        ("label_limit", c_uint32),
        ("flags", c_uint32),
        ("formulas", c_int32),
    ]


class TablePart(Structure):
    _fields_ = [
        ("index", c_uint32),
        ("row_part", c_uint32),
        ("column_part", c_uint32),
        ("first_column", c_uint32),
        ("first_row", c_uint64),
    ]


class TableReport(Structure):
    _fields_ = [
        ("size", c_uint32),
        ("rows", c_uint64),
        ("cells", c_uint64),
        ("worksheets", c_uint32),
        ("columns", c_uint32),
        ("kind", c_int32),
        ("header", c_int32),
        ("replaced", c_uint64),
        ("first_replaced", c_uint32),
        ("first_cut_column", c_uint32),
        ("cut_labels", c_uint64),
        ("first_cut_row", c_uint64),
        ("invalid_bytes", c_uint64),
        ("first_invalid_line", c_uint64),
        ("spaced", c_uint64),
        ("skipped_lines", c_uint64),
        ("unclosed_quote_line", c_uint64),
        ("limit_row", c_uint64),
        ("limit_column", c_uint32),
        ("likely_delimiter", c_int32),
        ("unknown_column", c_uint32),
        ("delimiter", c_int32),
        ("decimal_comma", c_int32),
        ("encoding", c_int32),
        ("guessed", c_uint32),
        ("binary", c_int32),
        ("delimiter_candidates", ctypes.c_char * 8),
        ("formula_labels", c_uint64),
        ("ragged_rows", c_uint64),
        ("first_ragged_row", c_uint64),
        ("first_ragged_fields", c_uint32),
        ("first_row_fields", c_uint32),
        ("spaced_fields", c_uint32),
        ("decimal_comma_labels", c_uint64),
        ("first_decimal_comma_row", c_uint64),
        ("formula_part_labels", c_uint64),
    ]


# ---- zrz20t/reader.h --------------------------------------------------------

READER_CHARSETS = {"auto": 0, "cp437": 1, "cp850": 2, "latin1": 3, "raw": 4}
CELL_TYPES = ("number", "label", "formula", "blank")
VALUE_NONE, VALUE_NUMBER, VALUE_TEXT, VALUE_ERR, VALUE_NA = range(5)


class ReaderOptions(Structure):
    _fields_ = [("size", c_uint32), ("charset", c_int32), ("currency", c_char_p)]


class ReaderCell(Structure):
    _fields_ = [
        ("row", c_uint32),
        ("column", c_uint16),
        ("name", c_char_p),
        ("type", c_int32),
        ("value_type", c_int32),
        ("number", c_double),
        ("number_text", c_char_p),
        ("text", ctypes.POINTER(ctypes.c_char)),
        ("text_length", c_size_t),
        ("alignment", ctypes.c_char),
        ("format", ctypes.c_uint8),
        ("format_name", c_char_p),
        ("display", c_char_p),
        ("display_fitted", c_char_p),
        ("date_kind", c_int32),
        ("date", c_char_p),
        ("formula", c_char_p),
        ("formula_complete", c_int32),
        ("formula_code", ctypes.POINTER(ctypes.c_uint8)),
        ("formula_size", c_size_t),
        ("offset", c_uint64),
    ]


EXPORT_VIEWS = {"csv": 0, "tsv": 1, "json": 2}


class ExportOptions(Structure):
    _fields_ = [("size", c_uint32), ("view", c_int32), ("date_serials", c_int32),
                ("formula_text", c_int32), ("file", c_char_p)]


READ_FUNCTION = CFUNCTYPE(ctypes.c_int64, c_void_p, c_void_p, c_size_t)
WRITE_FUNCTION = CFUNCTYPE(c_int32, c_void_p, c_void_p, c_size_t)
SEEK_FUNCTION = CFUNCTYPE(c_int32, c_void_p, c_uint64)

OPEN_PART = CFUNCTYPE(c_int32, c_void_p, POINTER(TablePart), POINTER(c_void_p))
PART_CLOSED = CFUNCTYPE(None, c_void_p, POINTER(TablePart), c_int32)


class TableParts(Structure):
    _fields_ = [("open", OPEN_PART), ("closed", PART_CLOSED), ("user_data", c_void_p)]


def _declare(lib: ctypes.CDLL) -> None:
    def proto(name: str, result: Any, *arguments: Any) -> None:
        function = getattr(lib, name)
        function.restype = result
        function.argtypes = list(arguments)

    proto("zrz_error_message", c_char_p, c_int32)
    proto("zrz_version", c_uint32, POINTER(c_char_p))

    proto("zrz_worksheet_open", c_int32, c_char_p, POINTER(WorksheetOptions), POINTER(c_void_p))
    proto("zrz_worksheet_open_writer", c_int32, WRITE_FUNCTION, SEEK_FUNCTION, c_void_p,
          POINTER(WorksheetOptions), POINTER(c_void_p))
    proto("zrz_worksheet_write_number", c_int32, c_void_p, c_uint32, c_uint16, c_double,
          POINTER(CellFormat))
    proto("zrz_worksheet_write_label", c_int32, c_void_p, c_uint32, c_uint16, c_char_p)
    proto("zrz_worksheet_write_label_aligned", c_int32, c_void_p, c_uint32, c_uint16, c_char_p,
          c_int32)
    proto("zrz_worksheet_write_date", c_int32, c_void_p, c_uint32, c_uint16, POINTER(DateTime),
          POINTER(CellFormat))
    proto("zrz_worksheet_set_column_width", c_int32, c_void_p, c_uint16, c_uint16)
    proto("zrz_worksheet_close", c_int32, c_void_p)
    proto("zrz_worksheet_clear_error", c_int32, c_void_p)

    proto("zrz_table_open", c_int32, c_void_p, POINTER(TableOptions), POINTER(TableParts),
          POINTER(c_void_p))
    proto("zrz_table_feed", c_int32, c_void_p, c_char_p, c_size_t)
    proto("zrz_table_finish", c_int32, c_void_p, POINTER(TableReport))
    proto("zrz_table_abandon", None, c_void_p)
    proto("zrz_table_part_name", c_size_t, c_char_p, POINTER(TablePart), c_char_p, c_size_t)
    proto("zrz_table_guess_kind", c_int32, c_char_p, c_size_t, c_int32)

    proto("zrz_worksheet_write_formula", c_int32, c_void_p, c_uint32, c_uint16, c_char_p,
          c_double, POINTER(CellFormat))
    proto("zrz_worksheet_formula_error_position", c_int32, c_void_p)
    proto("zrz_worksheet_formula_error_message", c_char_p, c_void_p)

    proto("zrz_reader_open", c_int32, c_char_p, POINTER(ReaderOptions), POINTER(c_void_p))
    proto("zrz_reader_open_function", c_int32, READ_FUNCTION, c_void_p, POINTER(ReaderOptions),
          POINTER(c_void_p))
    proto("zrz_reader_next", c_int32, c_void_p, POINTER(POINTER(ReaderCell)))
    proto("zrz_reader_message", c_char_p, c_void_p)
    proto("zrz_reader_format_name", c_char_p, c_void_p)
    proto("zrz_reader_close", c_int32, c_void_p)
    proto("zrz_reader_export", c_int32, c_void_p, POINTER(ExportOptions), WRITE_FUNCTION,
          c_void_p)

    proto("XNVTO", c_int16, c_char_p, c_char_p, c_char_p, POINTER(c_char_p), c_void_p)
    proto("STARTXNVCONVERTER", c_uint16, c_char_p, c_char_p, c_char_p, POINTER(c_char_p),
          c_void_p)
    proto("PUTXNVTEMPBLOCK", c_int16, c_char_p, c_uint16, c_uint16)
    proto("STOPXNVCONVERTER", c_int16, c_uint16)
    proto("ZRZ_RowsNotWritten", c_uint32)


path = _find()
lib = ctypes.CDLL(path)
_declare(lib)


def version() -> str:
    """The version of the library loaded, such as "0.2.0"."""
    text = c_char_p()
    lib.zrz_version(ctypes.byref(text))
    return (text.value or b"").decode()


def error_message(code: int) -> str:
    """The library's text for a zrz_error code."""
    text: bytes = lib.zrz_error_message(code) or b""
    return text.decode()


def has(name: str) -> bool:
    """True when the library loaded exports the call."""
    return hasattr(lib, name)
