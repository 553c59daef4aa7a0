"""What the package takes for a file: a path (str, bytes or os.PathLike,
any name the system takes, also one that is not UTF-8) or a binary file
object."""

from __future__ import annotations

import io
import os
from typing import IO, Any, Optional, Union

from .errors import type_error

PathLike = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]


def is_path(value: Any) -> bool:
    return isinstance(value, (str, bytes, os.PathLike))


def path_text(value: Any, argument: str) -> str:
    """The path as a str (a name that is not UTF-8 with its bytes escaped,
    as os.listdir gives it), or an ArgumentTypeError naming the argument."""
    if not is_path(value):
        raise type_error(argument, "a path (str, bytes, os.PathLike)", value)
    path = os.fspath(value)
    return os.fsdecode(path)


def is_binary_reader(value: Any) -> bool:
    return callable(getattr(value, "read", None)) and not isinstance(value, io.TextIOBase)


def is_binary_writer(value: Any) -> bool:
    return callable(getattr(value, "write", None)) and not isinstance(value, io.TextIOBase)


def object_name(stream: IO[Any]) -> Optional[str]:
    """A file object's name, for messages, when it has one."""
    name = getattr(stream, "name", None)
    if isinstance(name, (str, bytes)):
        return os.fsdecode(name)
    return None


def text_stream_error(argument: str) -> Exception:
    return type_error(argument, "a binary file object (open(..., 'rb') or 'wb')", None,
                      "a text one")
