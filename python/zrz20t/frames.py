"""pandas DataFrames to and from worksheets.

``read_frame`` takes the first row as the column names (``header=True``),
then every row below it: a column of numbers becomes int64 when every
value is whole and none is missing, else float64; a column of date cells
datetime64 (a time of day without a date stays a ``datetime.time``);
anything else (labels, mixed columns) object, holding str, float, dates,
``zrz20t.ERR`` and ``zrz20t.NA``. Missing cells are NaN, NaT or None.

``write_frame`` writes the column names as a header row of labels, then
every row: numbers (and booleans, as 1 and 0) as number cells, datetime
columns and dates as date cells, text as labels, NaN, NaT and None as no
cell. A frame past the limits of a worksheet is split as the table
conversion splits a table: rows past ``sheet_rows`` (32,768 by default, the
header counted) go to NAME-2.wk1, NAME-3.wk1 ..., each with the header
again, and columns past the 256th to NAME-cols257-512.wk1 ...; every file
is named by the library (zrz_table_part_name).

Needs pandas (Debian's python3-pandas), imported when first called.
"""

from __future__ import annotations

import datetime
import math
import numbers
import os
from typing import Any, List, Optional, Union

from . import _library
from ._output_file import OutputFile
from .convert import part_name
from .errors import option_error
from .reader import column_name, read
from .report import Report
from .worksheet import Worksheet

PathLike = Union[str, os.PathLike]

_FIRST_DATE = datetime.date(1900, 1, 1)
_LAST_DATE = datetime.date(2099, 12, 31)


def _cell_value(value: Any, label_limit: int, cut: List[int]) -> Any:
    """What a frame's value becomes: None (no cell), a number, a date or a label."""
    if value is None:
        return None
    if isinstance(value, str):
        if len(value) > label_limit:
            cut[0] += 1
            return value[:label_limit]
        return value
    if isinstance(value, datetime.date):
        if _is_missing(value):
            return None
        if isinstance(value, datetime.datetime) and value.tzinfo is not None:
            value = value.replace(tzinfo=None)
        day = value.date() if isinstance(value, datetime.datetime) else value
        if not _FIRST_DATE <= day <= _LAST_DATE:
            # A date a worksheet cannot hold stays readable, as a label.
            return value.isoformat()
        return value
    if isinstance(value, numbers.Real):
        if isinstance(value, float) and math.isnan(value):
            return None
        return value
    if _is_missing(value):
        return None
    return str(value)


def _is_missing(value: Any) -> bool:
    import pandas

    try:
        return bool(pandas.isna(value))
    except (TypeError, ValueError):
        return False


def _column_values(series) -> list:
    import pandas

    if pandas.api.types.is_datetime64_any_dtype(series.dtype):
        if getattr(series.dt, "tz", None) is not None:
            series = series.dt.tz_localize(None)
        return [None if v is pandas.NaT else v.to_pydatetime() for v in series]
    return series.tolist()


def _width(title: str, values: list) -> int:
    """A column width that shows the header and the first rows' labels and
    dates in full (a date in the default format takes 9 characters)."""
    widest = len(title)
    for v in values[:100]:
        if isinstance(v, str):
            widest = max(widest, len(v))
        elif isinstance(v, datetime.date):
            widest = max(widest, 9)
    return max(9, min(40, widest + 1))


def write_frame(df, path: PathLike, index: bool = False, *, sheet_rows: Optional[int] = None,
                charset: str = "common", label_limit: Optional[int] = None) -> Report:
    """Writes a DataFrame into the worksheet path (and the further
    worksheets of a split, see the module's text); returns the Report.

    ``index`` writes the index as the first column(s). ``sheet_rows`` is the
    rows per worksheet, the header counted (2 to 65,536; 32,768 by default,
    which libwps, Gnumeric and LibreOffice all read); ``charset`` the labels' code page as
    for ``Worksheet``; ``label_limit`` the longest label in characters
    (16,367 by default), longer texts being cut and counted. The worksheets
    take their names together, once all are whole.

    >>> df = pandas.DataFrame({"Item": ["Tea", "Coffee"], "Price": [3.5, 4.2]})
    >>> zrz20t.write_frame(df, "prices.wk1").cells
    6
    """
    rows_per_sheet = sheet_rows if sheet_rows is not None else _library.TABLE_DEFAULT_ROWS
    if not isinstance(rows_per_sheet, int) or not 2 <= rows_per_sheet <= _library.MAX_ROWS:
        raise option_error(f"sheet_rows takes a number from 2 to 65536, not {sheet_rows!r}")
    limit = label_limit if label_limit is not None else _library.TABLE_DEFAULT_LABEL_LIMIT
    if not isinstance(limit, int) or not 1 <= limit <= _library.MAX_LABEL_LENGTH:
        raise option_error(f"label_limit takes a number from 1 to 65528, not {label_limit!r}")
    if index:
        df = df.reset_index()
    path = os.fspath(path)
    header = [str(c) if not isinstance(c, tuple) else " ".join(map(str, c)) for c in df.columns]
    cut = [0]
    columns = [[_cell_value(v, limit, cut) for v in _column_values(df.iloc[:, k])]
               for k in range(df.shape[1])]
    n_rows = len(df)
    per_sheet = rows_per_sheet - 1
    row_parts = max(1, -(-n_rows // per_sheet))
    column_parts = max(1, -(-len(columns) // _library.MAX_COLUMNS))

    sheets: List[Worksheet] = []
    files: List[OutputFile] = []
    cells = replaced = 0
    try:
        index_in_order = 0
        # In the table conversion's order: the column parts of the first
        # rows, then those of the next rows ...
        for row_part in range(row_parts):
            for column_part in range(column_parts):
                first_col = column_part * _library.MAX_COLUMNS
                part_columns = columns[first_col:first_col + _library.MAX_COLUMNS]
                part_header = header[first_col:first_col + _library.MAX_COLUMNS]
                part = _library.TablePart(index_in_order, row_part, column_part, first_col + 1,
                                          row_part * per_sheet + 2)
                index_in_order += 1
                name = path if index_in_order == 1 else part_name(path, part)
                sheet = Worksheet(name, charset=charset)
                sheet._quiet = True
                sheets.append(sheet)
                for c, values in enumerate(part_columns):
                    sheet.set_column_width(c, _width(part_header[c], values))
                for c, text in enumerate(part_header):
                    sheet.write(0, c, text)
                first = row_part * per_sheet
                for r in range(first, min(n_rows, first + per_sheet)):
                    for c, values in enumerate(part_columns):
                        value = values[r]
                        if value is not None:
                            sheet.write(r - first + 1, c, value)
                # A repeated header is not counted again, as in the table conversion.
                cells += sheet.cells - (sum(1 for t in part_header if t) if row_part else 0)
                replaced += sheet.replaced
                files.append(sheet._close_uncommitted())
        written = []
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


def _cell_value_read(cell) -> Any:
    if cell.date is not None and isinstance(cell.date, datetime.date):
        return cell.date
    return cell.value


def _column(values: list, pandas, numpy):
    present = [v for v in values if v is not None]
    if present and all(isinstance(v, datetime.date) for v in present):
        return pandas.to_datetime(pandas.Series(values, dtype=object))
    if present and all(isinstance(v, float) for v in present):
        if len(present) == len(values) and all(v.is_integer() and abs(v) < 2**63 for v in present):
            return pandas.Series(values, dtype="int64")
        return pandas.Series([numpy.nan if v is None else v for v in values], dtype="float64")
    return pandas.Series(values, dtype=object)


def read_frame(path: PathLike, header: bool = True, *, charset: str = "auto"):
    """The cells of the worksheet at path as a DataFrame (see the module's
    text for the types); with ``header`` the first row gives the column
    names (a column without one is named by its letters, "C"), else the
    columns are numbered from 0. ``charset`` as for ``read``.

    >>> zrz20t.read_frame("prices.wk1").dtypes
    Item      object
    Price    float64
    """
    import numpy
    import pandas

    cells = {}
    rows = columns = 0
    for cell in read(path, charset=charset):
        if cell.kind == "blank":
            continue
        cells[(cell.row, cell.col)] = cell
        rows = max(rows, cell.row + 1)
        columns = max(columns, cell.col + 1)
    first = 1 if header else 0
    data = {}
    for c in range(columns):
        if header:
            title = cells.get((0, c))
            name = column_name(c) if title is None else (
                title.value if isinstance(title.value, str) else title.text)
        else:
            name = c
        values = []
        for r in range(first, rows):
            cell = cells.get((r, c))
            values.append(None if cell is None else _cell_value_read(cell))
        data[c] = (name, _column(values, pandas, numpy))
    frame = pandas.DataFrame({k: series for k, (_, series) in data.items()},
                             index=pandas.RangeIndex(max(0, rows - first)))
    frame.columns = [name for name, _ in data.values()]
    return frame
