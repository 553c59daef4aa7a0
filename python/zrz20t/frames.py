"""pandas DataFrames to and from worksheets.

``write_frame`` writes the column names as a header row of labels, then
every row. A worksheet knows numbers, labels and formats only, so each
column's dtype goes into the format of its number cells, which every reader
shows as a user expects and ``read_frame`` reads back:

=====================================  ==================================
the column                             its cells
=====================================  ==================================
float64, float32 (NaN: no cell)        numbers in the format ``general``
int64 and the other integers,          numbers in ``fixed:0``
Int64 and the nullable ones (NA:
no cell)
bool, boolean (NA: no cell)            1 and 0 in the format ``text``
datetime64 (NaT: no cell)              date cells (``date_dmy``), a date
                                       outside 1900 to 2099 as its ISO text
object, string, category               each value as its kind: str a
                                       label, a number as above (Decimal
                                       as the nearest double), a date or
                                       datetime a date cell, a
                                       ``datetime.time`` a time cell
                                       (``time_hms``), None, NaN, NA and
                                       NaT no cell
=====================================  ==================================

A timezone-aware datetime column is refused (the worksheet holds no time
zone; ``df[c].dt.tz_convert("UTC").dt.tz_localize(None)`` makes one it
holds), and so are timedelta, period, interval and complex columns and
values of any other type, by the column's name and the type. A last row
without any value is written as ``@NA`` in its first cell (the writer has no
blank cell), so that the worksheet's extent keeps every row.

``read_frame`` takes the first row as the column names and gives each
column the dtype its cells tell: ``general`` numbers float64, ``fixed:0``
numbers int64 (Int64 with gaps), ``text`` 1s and 0s bool (boolean with
gaps), date cells datetime64 (times of day ``datetime.time`` objects), a
column without any value float64 of NaN (as ``pandas.read_csv`` reads
one); numbers in other formats, as other programs write them, int64 when
all are whole and none is missing, else float64; anything else (labels,
mixed columns) object, holding str, float, dates, ``zrz20t.ERR``. NA cells
and missing cells are NaN, NA, NaT or None. So a frame of the dtypes above
written and read comes back equal (categories as their values' dtype), but
for characters the charset does not hold.

A frame past the limits of a worksheet is split as the table conversion
splits a table: rows past ``sheet_rows`` (32,768 by default, the header
counted) go to NAME-2.wk1, NAME-3.wk1 ..., each with the header again, and
columns past the 256th to NAME-cols257-512.wk1 ...; every file is named by
the library (zrz_table_part_name).

Needs pandas (Debian's python3-pandas), imported when first called.
"""

from __future__ import annotations

import datetime
import decimal
import math
import numbers
import re
from typing import IO, TYPE_CHECKING, Any, Callable, Dict, Iterable, List, Optional, Sequence, \
    Tuple, Union

from . import _library
from ._output_file import OutputFile
from ._paths import PathLike, is_binary_writer, is_path, path_text, text_stream_error
from .convert import part_name
from .errors import CODES, LimitError, error_for, option_error, type_error
from .reader import NA, Cell, Special, column_name, read
from .report import Report
from .worksheet import Worksheet

if TYPE_CHECKING:
    import pandas  # type: ignore[import]

Destination = Union[PathLike, IO[bytes]]
Source = Union[PathLike, IO[bytes]]

_FIRST_DATE = datetime.date(1900, 1, 1)
_LAST_DATE = datetime.date(2099, 12, 31)
_EPOCH = datetime.datetime(1899, 12, 30)

FLOAT_FORMAT = "general"
INTEGER_FORMAT = "fixed:0"
BOOL_FORMAT = "text"
TIME_FORMAT = "time_hms"

_REFUSED_KINDS = {"m": "timedelta", "c": "complex", "V": "void", "S": "bytes"}


def _refuse(column: str, what: str) -> Exception:
    return type_error(f"column {column!r}", "numbers, text, dates, times, bool or missing values",
                      None, what)


class _Column:
    """One column of a frame as cell values, with the format of its numbers."""

    def __init__(self, name: str, series: "pandas.Series", label_limit: int,
                 cut: List[int]) -> None:
        import pandas

        self.name = name
        self.number_format: Optional[str] = None
        dtype = series.dtype
        if isinstance(dtype, pandas.CategoricalDtype):
            series = series.astype(dtype.categories.dtype if len(dtype.categories) else object)
            dtype = series.dtype
        if pandas.api.types.is_datetime64_any_dtype(dtype):
            if getattr(dtype, "tz", None) is not None:
                raise option_error(
                    f"column {name!r} holds times in the zone {dtype.tz}, which a worksheet "
                    f"cannot hold; df[{name!r}].dt.tz_convert('UTC').dt.tz_localize(None) "
                    f"writes them as UTC")
            self.values: List[Any] = [None if v is pandas.NaT else v.to_pydatetime()
                                      for v in series]
            self.values = [self._date(v) for v in self.values]
            return
        kind = getattr(dtype, "kind", "O")
        if kind in _REFUSED_KINDS or isinstance(dtype, (pandas.PeriodDtype,
                                                        pandas.IntervalDtype)):
            raise _refuse(name, f"{dtype} values")
        if pandas.api.types.is_bool_dtype(dtype):
            self.number_format = BOOL_FORMAT
            self.values = [None if _missing(v) else int(bool(v)) for v in series.tolist()]
            return
        if pandas.api.types.is_integer_dtype(dtype):
            self.number_format = INTEGER_FORMAT
            self.values = [None if _missing(v) else int(v) for v in series.tolist()]
            return
        if pandas.api.types.is_float_dtype(dtype):
            self.number_format = FLOAT_FORMAT
            self.values = [None if _missing(v) else float(v) for v in series.tolist()]
            return
        self.values = [self._value(v, label_limit, cut) for v in series.tolist()]

    def _date(self, value: Optional[datetime.datetime]) -> Any:
        if value is None:
            return None
        day = value.date()
        if not _FIRST_DATE <= day <= _LAST_DATE:
            # A date a worksheet cannot hold stays readable, as a label.
            return value.isoformat() if value.time() != datetime.time() else day.isoformat()
        return value

    def _value(self, value: Any, label_limit: int, cut: List[int]) -> Any:
        import numpy
        import pandas

        if value is None or value is pandas.NA or value is pandas.NaT:
            return None
        if isinstance(value, str):
            if len(value) > label_limit:
                cut[0] += 1
                return value[:label_limit]
            return value
        if isinstance(value, (bool, numpy.bool_)):
            return int(bool(value))
        if isinstance(value, numpy.datetime64):
            if numpy.isnat(value):
                return None
            value = pandas.Timestamp(value)
        if isinstance(value, datetime.datetime):
            if value.tzinfo is not None:
                raise option_error(f"column {self.name!r} holds {value!r}, a time in a zone, "
                                   f"which a worksheet cannot hold; convert it to UTC and drop "
                                   f"the zone")
            if isinstance(value, pandas.Timestamp):
                value = value.to_pydatetime()
            return self._date(value)
        if isinstance(value, (datetime.date, datetime.time)):
            if isinstance(value, datetime.date) and not _FIRST_DATE <= value <= _LAST_DATE:
                return value.isoformat()
            if isinstance(value, datetime.time) and value.tzinfo is not None:
                raise option_error(f"column {self.name!r} holds {value!r}, a time in a zone")
            return value
        if isinstance(value, decimal.Decimal):
            return None if value.is_nan() else float(value)
        if isinstance(value, numbers.Real):
            if isinstance(value, float) and math.isnan(value):
                return None
            return value
        raise _refuse(self.name, f"a {type(value).__name__} ({value!r:.40})")

    def width(self) -> int:
        """A column width that shows the header and the first rows' labels and
        dates in full (a date in the default format takes 9 characters)."""
        widest = len(self.name)
        for v in self.values[:100]:
            if isinstance(v, str):
                widest = max(widest, len(v))
            elif isinstance(v, (datetime.date, datetime.time)):
                widest = max(widest, 9)
        return max(9, min(40, widest + 1))


def _missing(value: Any) -> bool:
    import pandas

    try:
        return bool(pandas.isna(value))
    except (TypeError, ValueError):
        return False


def _write_value(sheet: Worksheet, row: int, col: int, value: Any,
                 number_format: Optional[str]) -> None:
    if isinstance(value, datetime.time):
        seconds = value.hour * 3600 + value.minute * 60 + value.second + value.microsecond / 1e6
        sheet.write(row, col, seconds / 86400, TIME_FORMAT)
    elif isinstance(value, str) or isinstance(value, datetime.date):
        sheet.write(row, col, value)
    elif isinstance(value, bool):
        sheet.write(row, col, int(value), number_format or BOOL_FORMAT)
    elif isinstance(value, int) and number_format is None:
        sheet.write(row, col, value, INTEGER_FORMAT)
    else:
        sheet.write(row, col, value, number_format or FLOAT_FORMAT)


def _header_text(c: Any) -> str:
    return " ".join(map(str, c)) if isinstance(c, tuple) else str(c)


def write_frame(df: "pandas.DataFrame", path: Destination, index: bool = False, *,
                sheet_rows: Optional[int] = None, charset: str = "common",
                label_limit: Optional[int] = None) -> Report:
    """Writes a DataFrame into the worksheet path (and the further
    worksheets of a split, see the module's text); returns the Report.

    ``path`` is a path (str, bytes, os.PathLike) or a binary file object,
    which takes one worksheet (a frame that needs more raises
    ``LimitError``). ``index`` writes the index as the first column(s).
    ``sheet_rows`` is the rows per worksheet, the header counted (2 to
    65,536; 32,768 by default, which libwps, Gnumeric and LibreOffice all
    read); ``charset`` the labels' code page as for ``Worksheet``;
    ``label_limit`` the longest label in characters (16,367 by default),
    longer texts being cut and counted. The worksheets take their names
    together, once all are whole.

    >>> df = pandas.DataFrame({"Item": ["Tea", "Coffee"], "Price": [3.5, 4.2]})
    >>> zrz20t.write_frame(df, "prices.wk1").cells
    6
    """
    import pandas

    if not isinstance(df, pandas.DataFrame):
        raise type_error("df", "a pandas.DataFrame", df)
    rows_per_sheet = sheet_rows if sheet_rows is not None else _library.TABLE_DEFAULT_ROWS
    if not isinstance(rows_per_sheet, int) or not 2 <= rows_per_sheet <= _library.MAX_ROWS:
        raise option_error(f"sheet_rows takes a number from 2 to 65536, not {sheet_rows!r}")
    limit = label_limit if label_limit is not None else _library.TABLE_DEFAULT_LABEL_LIMIT
    if not isinstance(limit, int) or not 1 <= limit <= _library.MAX_LABEL_LENGTH:
        raise option_error(f"label_limit takes a number from 1 to 65528, not {label_limit!r}")
    stream: Optional[IO[bytes]] = None
    if is_path(path):
        name_path: str = path_text(path, "path")
    elif is_binary_writer(path):
        stream = path  # type: ignore[assignment]
        name_path = "frame.wk1"
    elif callable(getattr(path, "write", None)):
        raise text_stream_error("path")
    else:
        raise type_error("path", "a path (str, bytes, os.PathLike) or a binary file object", path)
    if index:
        df = df.reset_index()
    header = [_header_text(c) for c in df.columns]
    cut = [0]
    columns = [_Column(header[k], df.iloc[:, k], limit, cut) for k in range(df.shape[1])]
    n_rows = len(df)
    per_sheet = rows_per_sheet - 1
    row_parts = max(1, -(-n_rows // per_sheet))
    column_parts = max(1, -(-len(columns) // _library.MAX_COLUMNS))
    if stream is not None and row_parts * column_parts > 1:
        code = CODES["TOO_MANY_ROWS" if row_parts > 1 else "TOO_MANY_COLUMNS"]
        raise error_for(code, None, f"the frame needs {row_parts * column_parts} worksheets "
                                    f"and a file object takes one; name a file")
    # The last row, when it holds no value, is kept by an NA in its first cell.
    last_empty = bool(n_rows) and bool(columns) and all(c.values[-1] is None for c in columns)

    sheets: List[Worksheet] = []
    files: List[OutputFile] = []
    cells = replaced = 0
    written: List[str] = []
    try:
        index_in_order = 0
        # In the table conversion's order: the column parts of the first
        # rows, then those of the next rows ...
        for row_part in range(row_parts):
            for column_part in range(column_parts):
                first_col = column_part * _library.MAX_COLUMNS
                part_columns = columns[first_col:first_col + _library.MAX_COLUMNS]
                part = _library.TablePart(index_in_order, row_part, column_part, first_col + 1,
                                          row_part * per_sheet + 2)
                index_in_order += 1
                if stream is not None:
                    sheet = Worksheet(stream, charset=charset)
                else:
                    name = name_path if index_in_order == 1 else part_name(name_path, part)
                    sheet = Worksheet(name, charset=charset)
                sheet._quiet = True
                sheets.append(sheet)
                for c, column in enumerate(part_columns):
                    sheet.set_column_width(c, column.width())
                for c, column in enumerate(part_columns):
                    sheet.write(0, c, column.name)
                first = row_part * per_sheet
                end = min(n_rows, first + per_sheet)
                for r in range(first, end):
                    for c, column in enumerate(part_columns):
                        value = column.values[r]
                        if value is not None:
                            _write_value(sheet, r - first + 1, c, value, column.number_format)
                if last_empty and end == n_rows and part_columns:
                    sheet.write_formula(end - first, 0, "@NA",
                                        format=part_columns[0].number_format)
                # A repeated header is not counted again, as in the table conversion.
                cells += sheet.cells - (sum(1 for c in part_columns if c.name) if row_part else 0)
                replaced += sheet.replaced
                kept = sheet._close_uncommitted()
                if kept is not None:
                    files.append(kept)
        for f in files:
            f.commit()
            written.append(f.path)
    except BaseException:
        for sheet in sheets:
            sheet.abandon()
        for f in files:
            f.discard()
        raise
    notes = []
    if replaced:
        notes.append(f"{replaced:,} characters the worksheet's code page cannot hold became '?'")
    if cut[0]:
        notes.append(f"{cut[0]:,} labels were cut to {limit:,} characters")
    return Report(input=None, kind="frame", worksheets=written, rows=n_rows + 1, cells=cells,
                  notes=notes, status="written")


# ---- reading ---------------------------------------------------------------

def _serial_datetime(serial: float) -> datetime.datetime:
    """The datetime of a Lotus date serial (after 28 February 1900)."""
    return _EPOCH + datetime.timedelta(days=serial)


def _cell_value_read(cell: Cell) -> Any:
    # NA, as a value or as the formula write_frame keeps an empty last row by.
    if cell.value is NA or (cell.kind == "formula" and cell.formula == "@NA"):
        return None
    if cell.date is not None and isinstance(cell.date, (datetime.date, datetime.time)):
        return cell.date
    return cell.value


def _typed(values: List[Any], formats: List[Optional[str]]) -> "pandas.Series":
    import numpy
    import pandas

    present = [(v, f) for v, f in zip(values, formats) if v is not None]
    gaps = len(present) != len(values)
    if not present:
        return pandas.Series([numpy.nan] * len(values), dtype="float64")
    kinds = {f for _, f in present}
    if all(isinstance(v, float) for v, _ in present):
        if kinds == {BOOL_FORMAT} and all(v in (0.0, 1.0) for v, _ in present):
            if gaps:
                return pandas.Series([None if v is None else bool(v) for v in values],
                                     dtype="boolean")
            return pandas.Series([bool(v) for v in values], dtype="bool")
        whole = all(v.is_integer() and abs(v) < 2**63 for v, _ in present)
        if kinds == {INTEGER_FORMAT} and whole:
            if gaps:
                return pandas.Series([None if v is None else int(v) for v in values],
                                     dtype="Int64")
            return pandas.Series([int(v) for v in values], dtype="int64")
        if kinds != {FLOAT_FORMAT} and whole and not gaps:
            return pandas.Series([int(v) for v in values], dtype="int64")
        return pandas.Series([numpy.nan if v is None else v for v in values], dtype="float64")
    if all(isinstance(v, datetime.date) for v, _ in present):
        return pandas.to_datetime(pandas.Series(values, dtype=object))
    return pandas.Series(values, dtype=object)


_LETTER_RANGE = re.compile(r"([A-Za-z]{1,3})(?::([A-Za-z]{1,3}))?\Z")


def _letters_index(text: str) -> int:
    col = 0
    for ch in text.upper():
        col = col * 26 + ord(ch) - ord("A") + 1
    return col - 1


def _usecols(usecols: Any, names: List[Any]) -> List[int]:
    """The columns (by place) usecols keeps: names, places, "A:C,E" or a
    callable taking a name."""
    if usecols is None:
        return list(range(len(names)))
    if callable(usecols):
        return [k for k, n in enumerate(names) if usecols(n)]
    if isinstance(usecols, str):
        keep: List[int] = []
        for part in usecols.split(","):
            match = _LETTER_RANGE.match(part.strip())
            if not match:
                raise option_error(f"usecols takes letters such as 'A:C,E', not {usecols!r}")
            first = _letters_index(match.group(1))
            last = _letters_index(match.group(2)) if match.group(2) else first
            keep.extend(k for k in range(first, last + 1) if k < len(names))
        return keep
    if isinstance(usecols, (list, tuple, set, range)):
        keep = []
        for u in usecols:
            if isinstance(u, int) and not isinstance(u, bool):
                if not 0 <= u < len(names):
                    raise option_error(f"usecols names column {u}, past the "
                                       f"{len(names)} columns")
                keep.append(u)
            elif u in names:
                keep.append(names.index(u))
            else:
                raise option_error(f"usecols names {u!r}, which the header does not hold")
        return sorted(set(keep))
    raise type_error("usecols", "names, numbers, letters such as 'A:C' or a callable", usecols)


def read_frame(path: Source, header: Union[bool, int, None] = True, *, usecols: Any = None,
               dtype: Any = None, skiprows: Union[int, Sequence[int], None] = None,
               nrows: Optional[int] = None, na_values: Optional[Iterable[str]] = None,
               parse_dates: Union[bool, Sequence[Any], None] = None,
               sheet: Union[int, str] = 0, charset: str = "auto") -> "pandas.DataFrame":
    """The cells of the worksheet at path (a path or a binary file object)
    as a DataFrame (see the module's text for the dtypes); every row within
    the worksheet's extent is a row of the frame.

    The options are those of ``pandas.read_excel``: ``header`` the row
    (from 0, after ``skiprows``) that gives the column names (True: the
    first; None or False: none, the columns then numbered from 0), rows
    above it dropped; a column without a name is named by its letters,
    "C". ``usecols`` the columns kept: names, numbers from 0, letters
    ("A:C,E") or a callable taking a name. ``dtype`` a dtype for every
    column or a dict of them by name. ``skiprows`` a number of rows at the
    top, or a list of row numbers, to pass over. ``nrows`` the most data
    rows read. ``na_values`` labels read as missing. ``parse_dates`` the
    columns (names or numbers) made datetime64: date serials, or texts
    pandas reads as dates (True: every column of date cells, which are so
    already). ``sheet`` the worksheet in the file: 0 or its name for a
    file of one (WKS, WK1), the only kind this reader reads. ``charset``
    as for ``read``.

    >>> zrz20t.read_frame("prices.wk1").dtypes
    Item      object
    Price    float64
    """
    import pandas

    if sheet not in (0, "0", "A", "Sheet1"):
        raise option_error(f"sheet {sheet!r}: this reader reads worksheets of one sheet (WKS, "
                           f"WK1), which is sheet 0")
    if nrows is not None and (not isinstance(nrows, int) or nrows < 0):
        raise option_error(f"nrows takes a number from 0, not {nrows!r}")
    missing = set(na_values or ())
    cells: Dict[Tuple[int, int], Cell] = {}
    rows = columns = 0
    with read(path, charset=charset) as found:
        for cell in found:
            rows = max(rows, cell.row + 1)
            columns = max(columns, cell.col + 1)
            if cell.kind != "blank":
                cells[(cell.row, cell.col)] = cell

    if skiprows is None:
        kept_rows = list(range(rows))
    elif isinstance(skiprows, int) and not isinstance(skiprows, bool):
        kept_rows = list(range(skiprows, rows))
    elif isinstance(skiprows, (list, tuple, set, range)):
        skipped = set(skiprows)
        kept_rows = [r for r in range(rows) if r not in skipped]
    else:
        raise type_error("skiprows", "a number or a list of row numbers", skiprows)

    if header is None or header is False:
        header_row: Optional[int] = None
        data_rows = kept_rows
    else:
        at = 0 if header is True else header
        if not isinstance(at, int) or at < 0:
            raise option_error(f"header takes True, False, None or a row number, not {header!r}")
        header_row = kept_rows[at] if at < len(kept_rows) else None
        data_rows = kept_rows[at + 1:]
    if nrows is not None:
        data_rows = data_rows[:nrows]

    names: List[Any] = []
    for c in range(columns):
        if header_row is None:
            names.append(c)
            continue
        title: Optional[Cell] = cells.get((header_row, c))
        if title is None or title.value is None:
            names.append(column_name(c))
        else:
            names.append(title.value if isinstance(title.value, str) else title.text)

    data: Dict[int, "pandas.Series"] = {}
    keep = _usecols(usecols, names)
    for c in keep:
        values: List[Any] = []
        formats: List[Optional[str]] = []
        for r in data_rows:
            held = cells.get((r, c))
            value = None if held is None else _cell_value_read(held)
            if isinstance(value, str) and value in missing:
                value = None
            values.append(value)
            formats.append(None if held is None else str(held.format))
        data[c] = _typed(values, formats)
    frame = pandas.DataFrame(data, index=pandas.RangeIndex(len(data_rows)))
    frame.columns = [names[c] for c in keep]
    if parse_dates and parse_dates is not True:
        for p in parse_dates:
            name = p if p in frame.columns else (frame.columns[p] if isinstance(p, int) and
                                                 0 <= p < frame.shape[1] else None)
            if name is None:
                raise option_error(f"parse_dates names {p!r}, which the frame does not hold")
            column = frame[name]
            if pandas.api.types.is_numeric_dtype(column.dtype):
                frame[name] = pandas.to_datetime(
                    [None if pandas.isna(v) else _serial_datetime(float(v)) for v in column])
            elif not pandas.api.types.is_datetime64_any_dtype(column.dtype):
                frame[name] = pandas.to_datetime(column)
    if dtype is not None:
        frame = frame.astype(dtype)
    return frame
