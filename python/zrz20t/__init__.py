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

Failures raise a subclass of ``zrz20t.Error`` (with ``code`` and the
library's message) that is also the built-in class of its kind:
``FileNotFoundError``, ``PermissionError``, ``IsADirectoryError`` and the
other ``OSError`` kinds for files, ``ValueError`` for refused values,
``TypeError`` for refused types.
"""

from ._library import version
from .batch import convert_many
from .convert import convert
from .errors import (
    ArgumentTypeError,
    CellError,
    DocumentError,
    Error,
    FileError,
    FilePermissionError,
    FormulaError,
    IsAFolderError,
    LabelWarning,
    LimitError,
    MissingFileError,
    NotAFolderError,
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
    "ArgumentTypeError",
    "ERR",
    "NA",
    "Cell",
    "CellError",
    "DocumentError",
    "Error",
    "FileError",
    "FilePermissionError",
    "Format",
    "FormulaError",
    "IsAFolderError",
    "LabelWarning",
    "LimitError",
    "MissingFileError",
    "NotAFolderError",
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
