"""The exceptions of the package: one base, zrz20t.Error, and a subclass for
each kind of failure, each carrying the library's code and message."""

from __future__ import annotations

import errno as errno_module
from typing import Any, Optional

from . import _library

# zrz_error, in the order of include/zrz20t/common.h.
ERROR_NAMES = (
    "OK",
    "NO_MEMORY",
    "CANNOT_CREATE",
    "WRITE_FAILED",
    "DISK_FULL",
    "NULL_ARGUMENT",
    "CELL_OUT_OF_RANGE",
    "ROW_ORDER",
    "BAD_WIDTH",
    "WIDTH_AFTER_CELLS",
    "LABEL_TOO_LONG",
    "BAD_FORMAT",
    "BAD_DATE",
    "NOT_FINITE",
    "BAD_OPTION",
    "CANNOT_OPEN",
    "READ_FAILED",
    "NOT_A_TABLE",
    "WRONG_DELIMITER",
    "TOO_MANY_ROWS",
    "TOO_MANY_COLUMNS",
    "UNKNOWN_COLUMN",
    "STOPPED",
    "SAME_FILE",
    "PART_NAME_TAKEN",
    "UNDECIDED_DELIMITER",
    "NOT_A_WORKSHEET",
    "UNSUPPORTED_FORMAT",
    "DAMAGED",
    "FORMULA_SYNTAX",
    "UNKNOWN_FUNCTION",
    "ARGUMENT_COUNT",
    "BAD_REFERENCE",
    "FORMULA_TOO_LONG",
)
CODES = {name: code for code, name in enumerate(ERROR_NAMES)}

# The result codes of the document converter (zrz20t.h), which are not
# zrz_error codes.
DOCUMENT_RESULTS = {
    2: "reading the intermediate document failed",
    3: "a file cannot be opened",
    4: "writing the worksheet failed",
    8: "not enough memory",
    10: "the worksheet write wrote nothing (disk full)",
    13: "the conversion was stopped",
    -1: "the library's shared data is in use by another conversion",
}


class Error(Exception):
    """A call of the library failed.

    ``code`` is the library's code: a zrz_error (see ``ERROR_NAMES``) for the
    writer, the reader and the table conversion, or the document converter's
    result code for a ``DocumentError``. ``message`` is the library's text for
    it, ``detail`` what the call knows besides (where a file is damaged, what
    is wrong with a formula), ``path`` the file concerned, when there is
    one.

    Each subclass is also the built-in class a Python user catches for its
    kind: the file kinds are ``OSError`` (with ``errno``, ``strerror`` and
    ``filename``), the refused values ``ValueError``, the refused types
    ``TypeError``.
    """

    def __init__(self, code: int, message: str, path: Optional[str] = None,
                 detail: Optional[str] = None) -> None:
        self.code = code
        self.message = message
        self.path = path
        self.detail = detail
        self.position: Optional[int] = None  # a formula's fault, as an offset in its text
        text = message if detail is None else f"{message}: {detail}"
        self._text = f"{path}: {text}" if path else text
        Exception.__init__(self, self._text)

    def __str__(self) -> str:
        return self._text

    def __reduce__(self) -> Any:
        return (type(self), (self.code, self.message, self.path, self.detail))

    @property
    def name(self) -> str:
        """The code's name, such as "CELL_OUT_OF_RANGE"."""
        if isinstance(self, DocumentError):
            return f"DOCUMENT_{self.code}"
        return ERROR_NAMES[self.code] if 0 <= self.code < len(ERROR_NAMES) else "UNKNOWN"


class FileError(Error, OSError):
    """A file could not be opened, created, read or written, or the disk is
    full. An ``OSError``: ``errno`` is the system's error number when the
    system gave one (else None), ``strerror`` its text, ``filename`` the
    path. Raised as ``MissingFileError``, ``FilePermissionError``,
    ``IsAFolderError`` or ``NotAFolderError`` when the system's error says so."""

    def __init__(self, code: int, message: str, path: Optional[str] = None,
                 detail: Optional[str] = None, errno: Optional[int] = None) -> None:
        Error.__init__(self, code, message, path, detail)
        self.errno = errno  # type: ignore[assignment]
        self.strerror = detail if errno is not None else message  # type: ignore[assignment]
        self.filename = path

    def __reduce__(self) -> Any:
        return (type(self), (self.code, self.message, self.path, self.detail, self.errno))


class MissingFileError(FileError, FileNotFoundError):
    """A file to read, or the folder of a file to write, does not exist."""


class FilePermissionError(FileError, PermissionError):
    """The system refuses to read or write the file."""


class IsAFolderError(FileError, IsADirectoryError):
    """A folder was named where a file was wanted."""


class NotAFolderError(FileError, NotADirectoryError):
    """A part of the path that should be a folder is a file."""


class OptionError(Error, ValueError):
    """An option or argument is out of range or does not go with the others."""


class ArgumentTypeError(Error, TypeError):
    """An argument is of a type the call does not take (its name is in ``detail``)."""


class CellError(Error, ValueError):
    """A cell, width or format cannot be written where or as asked; nothing was written."""


class TableError(Error, ValueError):
    """The input is no table of the kind asked for, or its separator cannot be told."""


class LimitError(Error, ValueError):
    """A table lies past the rows or columns of a worksheet and was not to be split."""


class WorksheetError(Error, ValueError):
    """The file is no worksheet the reader reads, or is damaged."""


class FormulaError(Error, ValueError):
    """A formula's text cannot be compiled into a formula record."""


class LabelWarning(UserWarning):
    """Characters of a worksheet's labels were written otherwise: a tab or a
    line break as a space, a control character or one the code page cannot
    hold as '?'. Told once per worksheet, when it closes."""


class DocumentError(Error):
    """The document converter failed; ``code`` is its result code."""


_BY_ERRNO = {
    errno_module.ENOENT: MissingFileError,
    errno_module.EACCES: FilePermissionError,
    errno_module.EPERM: FilePermissionError,
    errno_module.EISDIR: IsAFolderError,
    errno_module.ENOTDIR: NotAFolderError,
}


_KINDS = {
    FileError: ("NO_MEMORY", "CANNOT_CREATE", "WRITE_FAILED", "DISK_FULL", "CANNOT_OPEN",
                "READ_FAILED", "SAME_FILE", "PART_NAME_TAKEN"),
    OptionError: ("NULL_ARGUMENT", "BAD_OPTION", "UNKNOWN_COLUMN", "STOPPED"),
    CellError: ("CELL_OUT_OF_RANGE", "ROW_ORDER", "BAD_WIDTH", "WIDTH_AFTER_CELLS",
                "LABEL_TOO_LONG", "BAD_FORMAT", "BAD_DATE", "NOT_FINITE"),
    TableError: ("NOT_A_TABLE", "WRONG_DELIMITER", "UNDECIDED_DELIMITER"),
    LimitError: ("TOO_MANY_ROWS", "TOO_MANY_COLUMNS"),
    WorksheetError: ("NOT_A_WORKSHEET", "UNSUPPORTED_FORMAT", "DAMAGED"),
    FormulaError: ("FORMULA_SYNTAX", "UNKNOWN_FUNCTION", "ARGUMENT_COUNT", "BAD_REFERENCE",
                   "FORMULA_TOO_LONG"),
}
_CLASS_OF = {CODES[name]: cls for cls, names in _KINDS.items() for name in names}


def error_for(code: int, path: Optional[str] = None, detail: Optional[str] = None) -> Error:
    """The exception for a zrz_error code, with the library's message."""
    cls: type = _CLASS_OF.get(code, Error)
    error: Error = cls(code, _library.error_message(code), path, detail)
    return error


def os_error(code_name: str, path: Optional[str], e: OSError) -> FileError:
    """The FileError for a system error met by the package itself (opening,
    creating, reading, writing or renaming a file), of the class its errno
    gives, so that ``except FileNotFoundError`` and the like catch it."""
    code = CODES[code_name]
    number = e.errno if isinstance(e.errno, int) else None
    cls = _BY_ERRNO.get(number, FileError) if number is not None else FileError
    return cls(code, _library.error_message(code), path, e.strerror or str(e), number)


def type_error(argument: str, expected: str, value: Any,
               given: Optional[str] = None) -> ArgumentTypeError:
    """The ArgumentTypeError for an argument of a type the call does not take."""
    code = CODES["BAD_OPTION"]
    given = given or type(value).__name__
    return ArgumentTypeError(code, _library.error_message(code), None,
                             f"{argument} takes {expected}, not {given}")


def check(code: int, path: Optional[str] = None) -> None:
    """Raises the exception for a zrz_error code other than ZRZ_OK."""
    if code != _library.ZRZ_OK:
        raise error_for(code, path)


def option_error(detail: str) -> OptionError:
    """An OptionError for a keyword the package refuses before calling the library."""
    code = CODES["BAD_OPTION"]
    return OptionError(code, _library.error_message(code), None, detail)


def document_error(result: int, path: Optional[str] = None) -> DocumentError:
    """The exception for a result code of the document converter."""
    text = DOCUMENT_RESULTS.get(result, f"the converter answered result code {result}")
    return DocumentError(result, text, path)
