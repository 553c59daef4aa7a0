"""zrz20t: Lotus 1-2-3 worksheets (WK1) from Python, over the ZRZ20T library.

- ``convert(src, dst, **options)``: an intermediate document or a
  plain-text table (CSV, TSV, text) into a worksheet.
- ``Worksheet(path)``: a worksheet written cell by cell.
- ``read(path)``: the cells of a worksheet, one by one.
- ``export(path, out=None, view="csv")``: a worksheet as CSV, TSV or JSON Lines.
- ``write_frame(df, path)`` and ``read_frame(path)``: pandas DataFrames
  into worksheets and back.
- ``convert_many(paths, out_dir)``: many files, in local processes or as
  tasks on a Dask cluster.

Failures raise ``zrz20t.Error`` (with ``code`` and the library's message)
or one of its subclasses.
"""

from ._library import version
from .batch import convert_many
from .convert import convert
from .errors import (
    CellError,
    DocumentError,
    Error,
    FileError,
    FormulaError,
    LimitError,
    OptionError,
    TableError,
    WorksheetError,
)
from .formats import Format
from .frames import read_frame, write_frame
from .reader import ERR, NA, Cell, export, read
from .report import Report
from .worksheet import Worksheet

__version__ = version()

__all__ = [
    "ERR",
    "NA",
    "Cell",
    "CellError",
    "DocumentError",
    "Error",
    "FileError",
    "Format",
    "FormulaError",
    "LimitError",
    "OptionError",
    "Report",
    "TableError",
    "Worksheet",
    "WorksheetError",
    "convert",
    "convert_many",
    "export",
    "read",
    "read_frame",
    "version",
    "write_frame",
]
