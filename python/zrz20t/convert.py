"""zrz20t.convert: a document or a plain-text table into a worksheet.

The input's kind is decided as xnv2wk1 decides it: ``kind=`` when given;
else a name ending in .xnv is an intermediate document, and any other input
is looked at by the table conversion (the name's .csv, .tsv or .tab only a
hint to it), which reads a table and tells an intermediate document (it
holds its introducer byte, ESC), going then to the document converter,
from binary data, which it refuses. A file object's first bytes are looked
at with zrz_table_guess_kind.
"""

from __future__ import annotations

import ctypes
import errno
import os
import shutil
import tempfile
import time
from typing import IO, Any, BinaryIO, Callable, Dict, List, Optional, Sequence, Tuple, Union

from . import _library, reader
from ._output_file import OutputFile, Sink
from ._paths import (PathLike, is_binary_reader, is_binary_writer, is_path, object_name,
                     path_text, text_stream_error)
from .errors import (CODES, ERROR_NAMES, document_error, error_for, option_error, os_error,
                     type_error)
from .report import Report

lib = _library.lib

Source = Union[PathLike, BinaryIO]
Destination = Union[PathLike, IO[bytes]]

READ_BLOCK = 256 * 1024
LOOK_BYTES = 64 * 1024
DOCUMENT_BLOCK = 65535  # the most one PUTXNVTEMPBLOCK takes
STREAM_NAME = b"zrz20t-input.xnv"

KINDS = {"xnv": None, "document": None, "csv": _library.TABLE_CSV, "tsv": _library.TABLE_TSV,
         "text": _library.TABLE_TEXT, "txt": _library.TABLE_TEXT}
KIND_NAMES = {_library.TABLE_CSV: "csv", _library.TABLE_TSV: "tsv", _library.TABLE_TEXT: "text"}
# What a name says: .xnv a document; .csv, .tsv and .tab a hint to the look
# at a table's content.
NAME_HINTS = {".csv": _library.TABLE_CSV, ".tsv": _library.TABLE_TSV, ".tab": _library.TABLE_TSV}

ENCODINGS = {"auto": 4, "utf-8": 0, "utf8": 0, "latin1": 1, "latin-1": 1, "iso-8859-1": 1,
             "cp1252": 2, "windows-1252": 2, "utf-16": 3, "utf16": 3}
DATE_ORDERS = {"iso": 0, "dmy": 1, "mdy": 2, "ymd": 3}
CHARSETS = {"common": 0, "cp437": 1, "437": 1, "cp850": 2, "850": 2, "latin1": 3}
HEADERS = {"auto": 0, True: 1, "yes": 1, False: 2, "no": 2}
ON_LIMIT = {"split": 0, "error": 1}

TABLE_OPTIONS = ("delimiter", "decimal_comma", "no_inference", "text_columns", "dates",
                 "encoding", "currency", "skip_lines", "comment", "charset", "header",
                 "on_limit", "sheet_rows", "label_limit")
DOCUMENT_OPTIONS = ("format", "options")
ALL_OPTIONS = ("kind", "strict") + TABLE_OPTIONS + DOCUMENT_OPTIONS


def check_options(options: Dict[str, Any]) -> None:
    """Refuses keywords that no conversion takes."""
    unknown = sorted(set(options) - set(ALL_OPTIONS))
    if unknown:
        raise option_error(f"unknown option {unknown[0]!r} (the options are "
                           f"{', '.join(ALL_OPTIONS)})")


def _pick(name: str, table: Dict[Any, Any], value: Any) -> Any:
    key = value.lower() if isinstance(value, str) else value
    if key not in table:
        names = ", ".join(str(k) for k in table)
        raise option_error(f"{name} takes {names}, not {value!r}")
    return table[key]


def _character(name: str, value: Optional[str]) -> int:
    if value is None or value == "":
        return 0
    if name == "delimiter" and value in ("\\t", "tab"):
        return 9
    if not isinstance(value, str) or len(value) != 1 or value in "\"\r\n" or ord(value) >= 0x80:
        raise option_error(f"{name} must be one ASCII character other than a quote or a "
                           f"line end, not {value!r}")
    return ord(value)


class _TableOptions:
    """A zrz_table_options with the strings it borrows kept alive."""

    def __init__(self, kind: int, guessed: bool, options: Dict[str, Any],
                 to_stream: bool = False) -> None:
        o = _library.TableOptions()
        o.size = ctypes.sizeof(o)
        o.kind = kind
        o.flags = _library.TABLE_KIND_GUESSED if guessed and kind != _library.TABLE_AUTO else 0
        o.encoding = _pick("encoding", ENCODINGS, options.get("encoding", "auto"))
        o.delimiter = _character("delimiter", options.get("delimiter"))
        # None: the content decides; False: '.' is the decimal point whatever it shows.
        decimal_comma = options.get("decimal_comma")
        o.decimal_comma = 1 if decimal_comma else 0
        if decimal_comma is not None and not decimal_comma:
            o.flags |= _library.TABLE_DECIMAL_POINT
        o.no_inference = 1 if options.get("no_inference") else 0
        o.dates = _pick("dates", DATE_ORDERS, options.get("dates", "iso"))
        self.currency = options.get("currency")
        if self.currency is not None:
            self.currency = str(self.currency).encode()
            o.currency = self.currency
        columns = options.get("text_columns") or ()
        if isinstance(columns, (str, int)):
            columns = [columns]
        self.text_columns = [str(c) for c in columns]
        self._column_bytes = (ctypes.c_char_p * max(1, len(self.text_columns)))(
            *[c.encode() for c in self.text_columns])
        if self.text_columns:
            o.text_columns = self._column_bytes
            o.text_column_count = len(self.text_columns)
        o.skip_lines = _count("skip_lines", options.get("skip_lines", 0))
        o.comment = _character("comment", options.get("comment"))
        o.charset = _pick("charset", CHARSETS, options.get("charset", "common"))
        o.header = _pick("header", HEADERS, options.get("header", "auto"))
        # A file object takes one worksheet: a table past it is refused.
        o.on_limit = _pick("on_limit", ON_LIMIT,
                           options.get("on_limit", "error" if to_stream else "split"))
        self.on_limit = o.on_limit
        o.max_rows = _count("sheet_rows", options.get("sheet_rows", 0))
        o.label_limit = _count("label_limit", options.get("label_limit", 0))
        self.max_rows = o.max_rows or _library.TABLE_DEFAULT_ROWS
        self.struct = o


def _count(name: str, value: Any) -> int:
    if not isinstance(value, int) or isinstance(value, bool) or not 0 <= value < 2**32:
        raise option_error(f"{name} takes a whole number, not {value!r}")
    return value


def part_name(path: str, part: _library.TablePart) -> str:
    """The file name the library gives a part of a split table."""
    raw = os.fsencode(path)
    size = lib.zrz_table_part_name(raw, ctypes.byref(part), None, 0)
    out = ctypes.create_string_buffer(size + 1)
    lib.zrz_table_part_name(raw, ctypes.byref(part), out, size + 1)
    return os.fsdecode(out.value)


class _Parts:
    """The worksheets of one table, each in its temporary file until the
    whole table is converted; then all are put in place, or none. A file
    object as the output takes the one worksheet such a table has."""

    def __init__(self, output: Optional[str], stream: Optional[IO[bytes]] = None) -> None:
        self.output = output
        self.stream = stream
        self.files: List[OutputFile] = []
        self.sinks: List[Sink] = []
        self.closed_status: Dict[int, int] = {}
        self.failure: Optional[Tuple[Optional[str], OSError]] = None
        open_part = (_library.OPEN_PART(self._open) if stream is None
                     else _library.OPEN_PART())  # type: ignore[call-overload]
        self.c_parts = _library.TableParts(open_part, _library.PART_CLOSED(self._closed), None)

    def open_first(self) -> ctypes.c_void_p:
        sheet = ctypes.c_void_p()
        if self.stream is not None:
            sink = Sink(stream=self.stream)
            self.sinks.append(sink)
            code = sink.open_worksheet(None, ctypes.byref(sheet))
        else:
            assert self.output is not None
            code = self._open_at(self.output, ctypes.byref(sheet))
        if code != _library.ZRZ_OK:
            self.raise_failure(code)
            raise error_for(code, self.output)
        return sheet

    def _open_at(self, name: str, sheet: Any) -> int:
        try:
            f = OutputFile(name)
        except OSError as e:
            self.failure = (name, e)
            return CODES["CANNOT_CREATE"]
        sink = Sink(fd=f.fd)
        code = sink.open_worksheet(None, sheet)
        if code != _library.ZRZ_OK:
            f.discard()
            return code
        self.files.append(f)
        self.sinks.append(sink)
        return _library.ZRZ_OK

    def _open(self, _user: Any, part: Any, sheet: Any) -> int:
        # An exception must not pass through C: it would answer 0 (ZRZ_OK).
        try:
            assert self.output is not None
            return self._open_at(part_name(self.output, part.contents), sheet)
        except Exception:  # noqa: BLE001
            return CODES["CANNOT_CREATE"]

    def _closed(self, _user: Any, part: Any, status: int) -> None:
        try:
            self.closed_status[part.contents.index] = status
        except Exception:  # noqa: BLE001
            pass

    def raise_failure(self, code: int) -> None:
        """Raises the system's error behind a failed code, when there was one."""
        if code == CODES["CANNOT_CREATE"] and self.failure:
            name, e = self.failure
            raise os_error("CANNOT_CREATE", name, e)
        for sink in self.sinks:
            failure, sink.failure = sink.failure, None
            if isinstance(failure, OSError):
                kind = "DISK_FULL" if failure.errno == errno.ENOSPC else "WRITE_FAILED"
                raise os_error(kind, self.output, failure) from failure
            if failure is not None:
                raise failure

    def commit(self) -> List[str]:
        if self.stream is not None:
            return []
        done: List[str] = []
        try:
            for f in self.files:
                f.commit()
                done.append(f.path)
        except OSError as e:
            for f in self.files:
                f.discard()
            for p in done:
                os.unlink(p)
            raise os_error("WRITE_FAILED", f.path, e) from None
        return done

    def discard(self) -> None:
        for f in self.files:
            f.discard()


# What the table conversion found an input to be when it refused it, in the
# words of xnv2wk1, with this package's options for its own.
BINARY_TEXTS = {
    2: "is a zip container (an .xlsx, .ods or .docx file?), not plain text; save it as CSV "
       "and convert that",
    3: "is a compound document (an .xls or .doc file?), not plain text; save it as CSV and "
       "convert that",
    4: "is a Lotus worksheet already, not a document to convert (zrz20t.read reads it)",
    5: "is gzip-compressed; gunzip it first (or convert(gzip.open(path), ...))",
    6: "is a PDF document, not plain text",
    7: "looks like UTF-16 without a byte-order mark; encoding='utf-16' reads it",
    1: "is an intermediate document, not plain text; kind='xnv' reads it so",
}
BINARY_NUL = "holds NUL bytes: binary data, not plain text"


def _delimiter_name(c: str) -> str:
    return "tab" if c == "\t" else repr(c)


def _table_detail(code: int, r: _library.TableReport, options: _TableOptions,
                  to_stream: bool) -> Optional[str]:
    name = _library_names(code)
    if name == "UNDECIDED_DELIMITER" and r.delimiter_candidates:
        shown = list(r.delimiter_candidates.decode("ascii", "replace"))
        names = ", ".join(_delimiter_name(c) for c in shown[:-1]) + " and " + \
            _delimiter_name(shown[-1])
        choices = " or ".join(f"delimiter={('tab' if c == chr(9) else c)!r}" for c in shown)
        return f"the first lines fit {names} equally well as the separator; {choices} reads it"
    if name == "WRONG_DELIMITER" and r.likely_delimiter:
        d = "tab" if r.likely_delimiter == 9 else chr(r.likely_delimiter)
        return f"every row came as one field holding {d!r}; delimiter={d!r} reads it so"
    if name == "NOT_A_TABLE":
        return BINARY_TEXTS.get(r.binary, BINARY_NUL)
    hint = ("; a table for a file object cannot be split, name a file" if to_stream
            else "; on_limit='split' writes further worksheets" if options.on_limit else "")
    if name == "TOO_MANY_ROWS":
        return (f"row {r.limit_row:,} lies past the {options.max_rows:,} rows of a worksheet "
                f"(libwps reads 32,768, Gnumeric and LibreOffice 65,536){hint}")
    if name == "TOO_MANY_COLUMNS":
        if r.limit_column > 16384:
            return (f"column {r.limit_column:,} (row {r.limit_row:,}) lies past column 16,384, "
                    f"the widest table that 64 worksheets of 256 columns hold; nothing past it "
                    f"can be written")
        return f"column {r.limit_column:,} (row {r.limit_row:,}) lies past column IV, the 256th{hint}"
    if name == "UNKNOWN_COLUMN" and r.unknown_column < len(options.text_columns):
        return (f"text_columns names {options.text_columns[r.unknown_column]!r}, which the "
                f"header row does not hold")
    return None


def _library_names(code: int) -> str:
    return ERROR_NAMES[code] if 0 <= code < len(ERROR_NAMES) else ""


def _count_text(n: int, one: str, many: str) -> str:
    return f"{n:,} {one if n == 1 else many}"


def _charset_holding(c: int) -> Optional[str]:
    ch = chr(c)
    for name in ("cp437", "cp850", "latin1"):
        try:
            if ch.encode(name)[0] >= 0x80:
                return name
        except UnicodeEncodeError:
            pass
    return None


def _table_notes(r: _library.TableReport) -> List[str]:
    """What a table written whole tells, as xnv2wk1 tells it: notes, which
    are warnings only with ``strict=True``."""
    notes = []
    if r.replaced:
        c = r.first_replaced
        printable = c >= 0x20 and c != 0x7F and not 0x80 <= c < 0xA0
        code = f"U+{c:04X}"
        shown = f"{chr(c)!r} ({code})" if printable else code
        holder = _charset_holding(c)
        notes.append(_count_text(r.replaced, "character", "characters") +
                     f" the worksheet's code page cannot hold became '?', the first {shown}; " +
                     (f"charset={holder!r} holds it, shown alike by fewer readers" if holder
                      else "no code page of a worksheet holds it"))
    if r.invalid_bytes:
        notes.append(f"line {r.first_invalid_line:,}: " +
                     _count_text(r.invalid_bytes, "sequence of bytes is", "sequences of bytes are") +
                     " not UTF-8 and became '?'; encoding='cp1252' reads Windows-1252 and "
                     "Latin-1 text")
    if r.cut_labels:
        notes.append(_count_text(r.cut_labels, "field was", "fields were") +
                     f" cut to the label limit, the first in row {r.first_cut_row:,}, column "
                     f"{r.first_cut_column:,}")
    if r.formula_labels:
        notes.append(_count_text(r.formula_labels, "field", "fields") +
                     " starting with = did not compile as a formula and stayed " +
                     ("a label" if r.formula_labels == 1 else "labels"))
    if r.spaced:
        notes.append(_count_text(r.spaced, "line break or tab", "line breaks or tabs") +
                     " inside fields became spaces")
    if r.unclosed_quote_line:
        notes.append(f"line {r.unclosed_quote_line:,}: a quoted field is never closed; the rest "
                     f"of the text went into that cell")
    return notes


class _IsADocument(Exception):
    """The table conversion, looking at an input, found an intermediate document."""


class _Destination:
    """Where a conversion writes: a path (str), or a binary file object."""

    def __init__(self, dst: Any) -> None:
        self.stream: Optional[IO[bytes]] = None
        self.path: Optional[str] = None
        if is_path(dst):
            self.path = path_text(dst, "dst")
        elif is_binary_writer(dst):
            self.stream = dst
            self.name = object_name(dst)
        elif callable(getattr(dst, "write", None)):
            raise text_stream_error("dst")
        else:
            raise type_error("dst", "a path (str, bytes, os.PathLike) or a binary file object",
                             dst)

    @property
    def shown(self) -> Optional[str]:
        return self.path if self.path is not None else self.name


def _report_lists(notes: List[str], warnings: List[str],
                  options: Dict[str, Any]) -> Tuple[List[str], List[str], str]:
    """(notes, warnings, status): notes are warnings with strict=True, as
    xnv2wk1 --strict makes them."""
    if options.get("strict"):
        warnings = notes + warnings
        notes = []
    return notes, warnings, "warnings" if warnings else "written"


def _convert_table(read: Callable[[int], bytes], first: bytes, name: Optional[str],
                   dst: _Destination, kind: int, guessed: bool, options: Dict[str, Any]) -> Report:
    table_options = _TableOptions(kind, guessed, options, to_stream=dst.stream is not None)
    parts = _Parts(dst.path, dst.stream)
    sheet = parts.open_first()
    table = ctypes.c_void_p()
    code = lib.zrz_table_open(sheet, ctypes.byref(table_options.struct),
                              ctypes.byref(parts.c_parts), ctypes.byref(table))
    if code != _library.ZRZ_OK:
        parts.discard()
        raise error_for(code, name)
    try:
        block = first
        while block and code == _library.ZRZ_OK:
            code = lib.zrz_table_feed(table, block, len(block))
            block = read(READ_BLOCK)
    except BaseException:
        lib.zrz_table_abandon(table)
        parts.discard()
        raise
    report = _library.TableReport(size=ctypes.sizeof(_library.TableReport))
    code = lib.zrz_table_finish(table, ctypes.byref(report))
    if code != _library.ZRZ_OK:
        parts.discard()
        if (code == CODES["NOT_A_TABLE"] and guessed and
                report.binary == _library.TABLE_BINARY_DOCUMENT):
            raise _IsADocument()
        parts.raise_failure(code)
        raise error_for(code, name, _table_detail(code, report, table_options,
                                                  dst.stream is not None))
    written = parts.commit()
    warnings = []
    if report.cells == 0:
        warnings.append("the table yields no cell; the worksheet is empty")
    notes, warnings, status = _report_lists(_table_notes(report), warnings, options)
    return Report(input=name, kind=KIND_NAMES.get(report.kind, "csv"), worksheets=written,
                  rows=report.rows, cells=report.cells, warnings=warnings, notes=notes,
                  status=status)


class _OptionStrings:
    """The converter's option strings: the caller's, then /DT, which keeps
    the input (the converter would delete it otherwise)."""

    def __init__(self, options: Optional[Sequence[str]]) -> None:
        if isinstance(options, str):
            options = [options]
        self._kept = [str(o).encode() for o in (options or ())] + [b"/DT"]
        if len(self._kept) > 25:
            raise option_error("at most 24 option strings may be given")
        self.array = (ctypes.c_char_p * (len(self._kept) + 1))(*self._kept, None)


def _document_warnings(result: int) -> List[str]:
    if result != 12:
        return []
    rows = lib.ZRZ_RowsNotWritten()
    if rows:
        return [f"{rows:,} rows holding cells lie past the 65,536th and were not written"]
    return ["the converter passed over bytes of the document it could not read"]


def _format_bytes(options: Dict[str, Any]) -> Optional[bytes]:
    fmt = options.get("format")
    return None if fmt in (None, "") else str(fmt).encode()


class _DocumentOutput:
    """The file the document converter writes by its path: the temporary
    file of dst, or for a file object one in a temporary folder, copied
    into it once whole."""

    def __init__(self, dst: _Destination) -> None:
        self.dst = dst
        self.folder: Optional[tempfile.TemporaryDirectory[str]] = None
        try:
            if dst.stream is not None:
                self.folder = tempfile.TemporaryDirectory(prefix="zrz20t-")
                self.file = OutputFile(os.path.join(self.folder.name, "document.wk1"))
            else:
                assert dst.path is not None
                self.file = OutputFile(dst.path)
        except OSError as e:
            self._cleanup()
            raise os_error("CANNOT_CREATE", dst.shown, e) from None
        self.file.close_descriptor()
        assert self.file.temporary is not None
        self.temporary = self.file.temporary

    def _cleanup(self) -> None:
        if self.folder is not None:
            self.folder.cleanup()
            self.folder = None

    def discard(self) -> None:
        self.file.discard()
        self._cleanup()

    def finish(self) -> Tuple[List[str], int, int]:
        """Puts the worksheet in place; (the paths written, rows, cells)."""
        try:
            self.file.commit()
        except OSError as e:
            self.discard()
            raise os_error("WRITE_FAILED", self.dst.shown, e) from None
        rows, cells = _count_cells(self.file.path)
        if self.dst.stream is None:
            return [self.file.path], rows, cells
        try:
            with open(self.file.path, "rb") as f:
                shutil.copyfileobj(f, self.dst.stream)
        except OSError as e:
            raise os_error("WRITE_FAILED", self.dst.shown, e) from None
        finally:
            self._cleanup()
        return [], rows, cells


def _convert_document_file(src: str, dst: _Destination, options: Dict[str, Any]) -> Report:
    strings = _OptionStrings(options.get("options"))
    out = _DocumentOutput(dst)
    result = lib.XNVTO(os.fsencode(src), os.fsencode(out.temporary), _format_bytes(options),
                       strings.array, None)
    warnings = _document_warnings(result)
    if result not in (0, 12):
        out.discard()
        raise document_error(result, src)
    return _document_report(src, out, warnings, options)


def _convert_document_stream(read: Callable[[int], bytes], first: bytes, name: Optional[str],
                             dst: _Destination, options: Dict[str, Any]) -> Report:
    strings = _OptionStrings(options.get("options"))
    out = _DocumentOutput(dst)
    handle = lib.STARTXNVCONVERTER(STREAM_NAME, os.fsencode(out.temporary),
                                   _format_bytes(options), strings.array, None)
    if handle == 0:
        out.discard()
        raise document_error(8, name)
    result = None
    try:
        block = first
        while block and result is None:
            for at in range(0, len(block), DOCUMENT_BLOCK):
                piece = block[at:at + DOCUMENT_BLOCK]
                answer = lib.PUTXNVTEMPBLOCK(piece, len(piece), handle)
                if answer != 0:
                    result = -answer
                    break
            block = read(READ_BLOCK)
        if result is None:
            result = -lib.PUTXNVTEMPBLOCK(None, 0, handle)
        warnings = _document_warnings(result)
    finally:
        lib.STOPXNVCONVERTER(handle)
        if result not in (0, 12):
            out.discard()
    if result not in (0, 12):
        raise document_error(result, name)
    return _document_report(name, out, warnings, options)


def _document_report(name: Optional[str], out: _DocumentOutput, warnings: List[str],
                     options: Dict[str, Any]) -> Report:
    written, rows, cells = out.finish()
    if cells == 0:
        warnings.append("the document yields no cell; the worksheet is empty")
    notes, warnings, status = _report_lists([], warnings, options)
    return Report(input=name, kind="document", worksheets=written, rows=rows, cells=cells,
                  warnings=warnings, notes=notes, status=status)


def _count_cells(path: str) -> Tuple[int, int]:
    """Rows and cells of a worksheet written, as the library's reader finds
    them: the document converter does not count them."""
    rows = cells = 0
    with reader.read(path) as found:
        for cell in found:
            cells += 1
            rows = max(rows, cell.row + 1)
    return rows, cells


def _kind_by_name(name: str) -> Tuple[Optional[int], bool]:
    """(kind, guessed) by a file's name: None for a document."""
    extension = os.path.splitext(name)[1].lower()
    if extension == ".xnv":
        return None, False
    return NAME_HINTS.get(extension, _library.TABLE_AUTO), True


def _same_file(a: str, b: Optional[str]) -> bool:
    if b is None:
        return False
    try:
        return os.path.samefile(a, b)
    except OSError:
        return False


def convert(src: Source, dst: Destination, **options: Any) -> Report:
    """Converts a document or a table into the worksheet dst.

    ``src`` is a path (str, bytes, os.PathLike), or a binary file object
    read to its end (its kind is then told by its content); ``dst`` a path
    or a binary file object, which gets the worksheet's bytes once the
    conversion has succeeded (a table that needs more than one worksheet is
    then refused with ``LimitError``; name a file to split it). The
    worksheet at a path, and the further ones of a split table (``dst``
    with ``-2``, ``-cols257-512`` ... before the extension), take their
    names only when all are whole; on failure none is left and an ``Error``
    is raised.

    Options: ``kind`` "xnv", "csv", "tsv" or "text" (by default told by name
    or content); ``strict`` (the notes become warnings, as with xnv2wk1's
    --strict). For tables: ``delimiter`` (one character, or "tab"; by
    default the content decides), ``decimal_comma`` (None: the content
    decides; True; False: '.' whatever the content shows), ``no_inference``,
    ``text_columns`` (numbers from 1 or header names), ``dates`` ("iso",
    "dmy", "mdy", "ymd"), ``encoding`` ("auto", "utf-8", "cp1252", "latin1",
    "utf-16"), ``currency``, ``skip_lines``, ``comment``,
    ``charset`` ("common", "cp437", "cp850", "latin1"), ``header`` ("auto",
    True, False), ``on_limit`` ("split", "error"), ``sheet_rows``,
    ``label_limit``. For documents: ``format`` (a description or version
    code, as ``xnv2wk1 --format``) and ``options`` (the converter's option
    strings, such as ``["/N"]``).

    >>> zrz20t.convert("prices.csv", "prices.wk1", delimiter=";", decimal_comma=True)
    Report(input='prices.csv', kind='csv', worksheets=['prices.wk1'], rows=3, cells=6, ...)
    """
    check_options(options)
    start = time.perf_counter()
    destination = _Destination(dst)
    kind_option = options.get("kind")
    forced = None
    if kind_option is not None:
        forced = (_pick("kind", KINDS, kind_option), False)

    if is_path(src):
        name = path_text(src, "src")
        if _same_file(name, destination.path):
            raise error_for(CODES["SAME_FILE"], name)
        kind, guessed = forced or _kind_by_name(name)
        # Opened here, so that a file that cannot be read raises the
        # system's reason (FileNotFoundError, PermissionError ...).
        stream, _, _ = reader.open_source(name, "src")
        try:
            if kind is None:
                stream.close()
                report = _convert_document_file(name, destination, options)
            else:
                try:
                    with stream:
                        report = _convert_stream(stream, name, destination, (kind, guessed),
                                                 options)
                except _IsADocument:
                    report = _convert_document_file(name, destination, options)
        finally:
            stream.close()
    elif is_binary_reader(src):
        report = _convert_stream(src, object_name(src), destination, forced,  # type: ignore
                                 options)
    elif callable(getattr(src, "read", None)):
        raise text_stream_error("src")
    else:
        raise type_error("src", "a path (str, bytes, os.PathLike) or a binary file object", src)
    report.seconds = time.perf_counter() - start
    return report


def _convert_stream(stream: BinaryIO, name: Optional[str], dst: _Destination,
                    decided: Optional[Tuple[Optional[int], bool]],
                    options: Dict[str, Any]) -> Report:
    def read(n: int) -> bytes:
        try:
            block = stream.read(n)
        except OSError as e:
            raise os_error("READ_FAILED", name, e) from None
        if isinstance(block, str):
            raise text_stream_error("src")
        return block or b""

    first = read(LOOK_BYTES)
    if decided is None:
        # As xnv2wk1 looks at standard input: a document holds ESC (or is
        # empty, ending at a first byte 0); anything else is the table
        # conversion's to read or to refuse.
        whole = len(first) < LOOK_BYTES
        guess = lib.zrz_table_guess_kind(first, len(first), 1 if whole else 0)
        document = b"\x1b" in first or first.startswith(b"\0")
        decided = (None if guess == _library.TABLE_AUTO and document else _library.TABLE_AUTO,
                   True)
    kind, guessed = decided
    if kind is None:
        return _convert_document_stream(read, first, name, dst, options)
    return _convert_table(read, first, name, dst, kind, guessed, options)
