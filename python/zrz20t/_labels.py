"""Label text into the bytes of a worksheet's code page.

The writer stores label bytes as they are; the code page is the host's
choice. These are the same four choices the table conversion offers
(zrz_charset), under the same rule: "common" keeps the characters that
code pages 437 and 850 hold at the same byte, which libwps, Gnumeric and
LibreOffice all show alike; "cp437", "cp850" and "latin1" hold the whole
page. A tab or a line break becomes a space, and is counted in ``spaced``;
another control character (a NUL among them), or a character the page
cannot hold, becomes '?', and is counted in ``replaced``: no reader shows
control bytes alike, and a NUL would end the label.
"""

from __future__ import annotations

import re
from typing import List

CHARSETS = ("common", "cp437", "cp850", "latin1")

_PLAIN = re.compile(r"[\x20-\x7e]*\Z")


class LabelEncoder:
    """Encodes labels for one charset and counts what it changed."""

    def __init__(self, charset: str) -> None:
        if charset not in CHARSETS:
            raise ValueError(f"charset must be one of {', '.join(CHARSETS)}, not {charset!r}")
        self.charset = charset
        self.replaced = 0
        self.spaced = 0
        self.first_replaced = ""
        self._codec = "cp437" if charset == "common" else charset

    def encode(self, text: str) -> bytes:
        if _PLAIN.match(text):
            return text.encode("ascii")
        out = bytearray()
        for ch in text:
            if ch in "\t\n\r":
                self.spaced += 1
                out += b" "
                continue
            b = None
            if " " <= ch != "\x7f":
                try:
                    b = ch.encode(self._codec)
                except UnicodeEncodeError:
                    b = None
                if b is not None and self.charset == "common" and b[0] >= 0x80 and \
                        b.decode("cp850") != ch:
                    b = None
            if b is None:
                self.replaced += 1
                if not self.first_replaced:
                    self.first_replaced = ch
                b = b"?"
            out += b
        return bytes(out)

    def notes(self) -> List[str]:
        """What the encoder changed, in the table conversion's words."""
        notes = []
        if self.replaced:
            c = ord(self.first_replaced)
            printable = c >= 0x20 and c != 0x7F and not 0x80 <= c < 0xA0
            shown = f"{self.first_replaced!r} (U+{c:04X})" if printable else f"U+{c:04X}"
            notes.append(f"{self.replaced:,} character{'s' if self.replaced != 1 else ''} the "
                         f"worksheet's code page cannot hold became '?', the first {shown}")
        if self.spaced:
            notes.append(f"{self.spaced:,} " +
                         ("line break or tab" if self.spaced == 1 else "line breaks or tabs") +
                         " inside labels became spaces")
        return notes
