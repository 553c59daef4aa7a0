"""A worksheet file that takes its name only when whole.

Every worksheet the package writes to a path goes to a hidden temporary
file beside its name (``.NAME.wk1.zrz20t-XXXXXX``), which the library's
writer fills through the package's write function; once whole, its data is
synced to the disk and the file renamed to NAME.wk1. A process that ends in
the middle, however it ends, leaves no partial worksheet under the name,
and a worksheet that was there stays when the conversion fails.

The temporary file is created with mode 0666, which the system lessens by
the umask as for any new file; one that replaces a file takes that file's
mode. The umask itself is never read or set (setting it, even for a moment,
would change the files other threads create meanwhile).
"""

from __future__ import annotations

import ctypes
import errno
import os
import secrets
import stat
from pathlib import Path
from typing import IO, Any, Optional

from . import _library

TEMPORARY_MARK = ".zrz20t-"
_ATTEMPTS = 100


def _refuse(number: int, path: str) -> OSError:
    return OSError(number, os.strerror(number), path)


class OutputFile:
    """The temporary file of one worksheet: ``temporary`` is its path, ``fd``
    its descriptor while open; ``commit()`` puts it in place,
    ``discard()`` removes it. Raises OSError when no file can be made."""

    def __init__(self, path: str) -> None:
        self.path = path
        self.target = path
        self.fd: Optional[int] = None
        self.temporary: Optional[str] = None
        self.direct = False
        try:
            st: Optional[os.stat_result] = os.stat(path)
        except FileNotFoundError:
            st = None
        if st is not None and not stat.S_ISREG(st.st_mode):
            if stat.S_ISDIR(st.st_mode):
                raise _refuse(errno.EISDIR, path)
            # A device or a pipe is written as it is.
            self.fd = os.open(path, os.O_WRONLY | os.O_CLOEXEC)
            self.direct = True
            return
        if st is not None:
            # Through a symbolic link the file it names is replaced.
            if os.path.islink(path):
                self.target = os.path.realpath(path)
            if not os.access(self.target, os.W_OK):
                raise _refuse(errno.EACCES, path)
        folder, name = os.path.split(self.target)
        for _ in range(_ATTEMPTS):
            candidate = os.path.join(folder, f".{name}{TEMPORARY_MARK}{secrets.token_hex(3)}")
            try:
                self.fd = os.open(candidate, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_CLOEXEC,
                                  0o666)
            except FileExistsError:
                continue
            self.temporary = candidate
            break
        else:
            raise _refuse(errno.EEXIST, path)
        if st is not None:
            # The mode and owner an overwrite would have kept.
            os.fchmod(self.fd, stat.S_IMODE(st.st_mode))
            try:
                os.fchown(self.fd, st.st_uid, st.st_gid)
            except OSError:
                pass

    def close_descriptor(self) -> None:
        """Closes the descriptor (for a writer that opens the temporary file
        by its path)."""
        if self.fd is not None:
            fd, self.fd = self.fd, None
            os.close(fd)

    def commit(self) -> None:
        """Syncs the file and renames it over the path; raises OSError."""
        if self.direct:
            self.close_descriptor()
            return
        assert self.temporary is not None
        if self.fd is None:
            self.fd = os.open(self.temporary, os.O_RDONLY | os.O_CLOEXEC)
        try:
            os.fsync(self.fd)
        finally:
            self.close_descriptor()
        os.replace(self.temporary, self.target)
        self.temporary = None
        folder = os.path.dirname(self.target) or "."
        try:
            fd = os.open(folder, os.O_RDONLY | os.O_CLOEXEC)
        except OSError:
            return
        try:
            os.fsync(fd)
        except OSError:
            pass
        finally:
            os.close(fd)

    def discard(self) -> None:
        try:
            self.close_descriptor()
        except OSError:
            pass
        if self.temporary is not None:
            try:
                os.unlink(self.temporary)
            except FileNotFoundError:
                pass
            self.temporary = None


class Sink:
    """The write and seek functions the library's writer calls, over a file
    descriptor or a binary file object. A failure of the host is kept in
    ``failure`` (the library answers ZRZ_ERROR_WRITE_FAILED) and raised by
    the caller."""

    def __init__(self, fd: Optional[int] = None, stream: Optional[IO[bytes]] = None) -> None:
        self.fd = fd
        self.stream = stream
        self.failure: Optional[BaseException] = None
        self.start = 0
        seekable = fd is not None
        if stream is not None:
            try:
                seekable = bool(stream.seekable()) if hasattr(stream, "seekable") else False
                if seekable:
                    self.start = stream.tell()
            except (OSError, ValueError):
                seekable = False
        if fd is not None:
            try:
                os.lseek(fd, 0, os.SEEK_CUR)
            except OSError:
                seekable = False
        self.write_function = _library.WRITE_FUNCTION(self._write)
        self.seek_function = (_library.SEEK_FUNCTION(self._seek) if seekable
                              else _library.SEEK_FUNCTION())  # type: ignore[call-overload]

    def _write(self, _user: Any, data: int, size: int) -> int:
        try:
            block = ctypes.string_at(data, size)
            if self.fd is not None:
                view = memoryview(block)
                while view:
                    view = view[os.write(self.fd, view):]
            else:
                assert self.stream is not None
                view = memoryview(block)
                while view:
                    wrote = self.stream.write(view)
                    if wrote is None:
                        raise BlockingIOError(errno.EAGAIN, "the file object took no bytes")
                    view = view[wrote:]
            return 0
        except BaseException as e:  # noqa: BLE001
            self.failure = self.failure or e
            return -1

    def _seek(self, _user: Any, offset: int) -> int:
        try:
            if self.fd is not None:
                os.lseek(self.fd, offset, os.SEEK_SET)
            else:
                assert self.stream is not None
                self.stream.seek(self.start + offset)
            return 0
        except BaseException as e:  # noqa: BLE001
            self.failure = self.failure or e
            return -1

    def open_worksheet(self, options: Optional[_library.WorksheetOptions],
                       sheet: Any) -> int:
        """zrz_worksheet_open_writer over this sink into sheet (a pointer)."""
        return int(_library.lib.zrz_worksheet_open_writer(
            self.write_function, self.seek_function, None,
            ctypes.byref(options) if options is not None else None, sheet))


def remove_leftovers(path: "os.PathLike[str] | str") -> None:
    """Removes the temporary files of earlier attempts at the worksheet path
    that ended without a word (a process killed, a machine lost)."""
    p = Path(path)
    # Earlier versions put the library's own temporary file beside the
    # package's, so the temporary file of a temporary file may be left too.
    leftovers = [*p.parent.glob(f".{p.name}{TEMPORARY_MARK}*"),
                 *p.parent.glob(f"..{p.name}{TEMPORARY_MARK}*")]
    for leftover in leftovers:
        try:
            leftover.unlink()
        except FileNotFoundError:
            pass
