"""Cell formats by name: the number formats of zrz_cell_format as short texts.

``"fixed:2"``, ``"scientific:3"``, ``"currency:2"``, ``"percent:1"`` and
``"comma:0"`` give the type with its decimal places (2 when left out);
``"general"``, ``"date_dmy"``, ``"date_dm"``, ``"date_my"``, ``"date_mdy"``,
``"date_md"``, ``"time_hms"``, ``"time_hm"``, ``"time_hms_ampm"``,
``"time_hm_ampm"``, ``"text"``, ``"hidden"``, ``"bar"`` and ``"default"``
the special formats.
"""

from __future__ import annotations

from typing import NamedTuple, Optional, Union

from . import _library
from .errors import CODES, CellError, type_error

NUMBER_TYPES = {"fixed": 0, "scientific": 1, "currency": 2, "percent": 3, "comma": 4}
SPECIAL = 7
SPECIAL_FORMATS = {
    "bar": 0,
    "general": 1,
    "date_dmy": 2,
    "date_dm": 3,
    "date_my": 4,
    "text": 5,
    "hidden": 6,
    "time_hms_ampm": 7,
    "time_hm_ampm": 8,
    "date_mdy": 9,
    "date_md": 10,
    "time_hms": 11,
    "time_hm": 12,
    "default": 15,
}
_TYPE_NAMES = {v: k for k, v in NUMBER_TYPES.items()}
_SPECIAL_NAMES = {v: k for k, v in SPECIAL_FORMATS.items()}


class Format(NamedTuple):
    """A cell format: a zrz_format_type and its decimals (for the special
    type, the zrz_special_format)."""

    type: int
    decimals: int

    @classmethod
    def named(cls, name: str) -> "Format":
        """The format a name gives, such as ``Format.named("currency:2")``."""
        kind, _, places = name.partition(":")
        if kind in SPECIAL_FORMATS and not places:
            return cls(SPECIAL, SPECIAL_FORMATS[kind])
        if kind in NUMBER_TYPES:
            try:
                decimals = int(places) if places else 2
            except ValueError:
                decimals = -1
            if 0 <= decimals <= 15:
                return cls(NUMBER_TYPES[kind], decimals)
        code = CODES["BAD_FORMAT"]
        raise CellError(code, _library.error_message(code), None, f"no format named {name!r}")

    @property
    def name(self) -> str:
        """The format's name, as ``named()`` takes it."""
        if self.type == SPECIAL:
            return _SPECIAL_NAMES.get(self.decimals, f"special:{self.decimals}")
        return f"{_TYPE_NAMES.get(self.type, self.type)}:{self.decimals}"

    def __str__(self) -> str:
        return self.name

    @property
    def is_date(self) -> bool:
        """True for the date and time formats."""
        return self.type == SPECIAL and self.decimals in (2, 3, 4, 7, 8, 9, 10, 11, 12)


FormatLike = Union[Format, str, None]


def as_c_format(fmt: FormatLike) -> Optional[_library.CellFormat]:
    """The zrz_cell_format for a Format or a name; None for the default."""
    if fmt is None:
        return None
    if isinstance(fmt, str):
        fmt = Format.named(fmt)
    if not isinstance(fmt, Format):
        raise type_error("format", "a format's name (such as 'fixed:2'), a Format or None", fmt)
    return _library.CellFormat(int(fmt[0]), int(fmt[1]))
