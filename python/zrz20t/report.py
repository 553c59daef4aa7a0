"""zrz20t.Report: what one conversion read and wrote."""

from __future__ import annotations

from dataclasses import dataclass, field
from typing import List, Optional


@dataclass
class Report:
    """What a conversion of one input did.

    ``status`` is "written" (no warning; what is worth knowing all the
    same, such as characters written as '?' or line breaks in fields
    written as spaces, is in ``notes``), "warnings" (written, with the
    warnings in ``warnings``: an empty worksheet, rows not written, and the
    notes with ``strict=True``, as xnv2wk1 gives status 0 for notes and 12
    for warnings) or "failed" (nothing written; ``error`` says why
    and ``code`` gives the library's code; only ``convert_many`` returns
    such reports, ``convert`` raises instead). ``worksheets`` lists the
    paths written: more than one when a table was split. ``rows`` and
    ``cells`` count the rows read and the cells written (for a document, as
    the library's reader finds them in the worksheet; None for a failure).
    """

    input: Optional[str]
    kind: str = ""
    worksheets: List[str] = field(default_factory=list)
    rows: Optional[int] = None
    cells: Optional[int] = None
    warnings: List[str] = field(default_factory=list)
    status: str = "written"
    error: Optional[str] = None
    code: Optional[int] = None
    seconds: float = 0.0
    notes: List[str] = field(default_factory=list)

    @property
    def ok(self) -> bool:
        """True when the worksheets were written."""
        return self.status != "failed"
