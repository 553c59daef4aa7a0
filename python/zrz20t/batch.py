"""zrz20t.convert_many: many files, each converted on its own, in local
processes or as tasks on a Dask cluster.

Each file is one task: the task gets the file's name, the output folder
and the options, opens the file itself and returns its Report, so nothing
but names and reports travels between the caller and the workers. Every
worksheet takes its name only when whole, and a task run again (its worker
lost in the middle) first removes what the earlier attempt left, so a batch
ends with each input converted once, whatever happened to the workers.
"""

from __future__ import annotations

import concurrent.futures
import os
import time
from pathlib import Path
from typing import Any, Dict, Iterable, List, Optional, Union

from ._output_file import remove_leftovers
from ._paths import PathLike
from .convert import check_options, convert
from .errors import Error, option_error
from .report import Report



def output_path(out_dir: PathLike, src: PathLike) -> str:
    """The worksheet of src in out_dir: OUT_DIR/NAME.wk1, NAME being src's
    file name without its extension (as ``xnv2wk1 -o`` names it)."""
    return os.path.join(os.fsdecode(out_dir), Path(os.fsdecode(src)).stem + ".wk1")


def convert_one(src: str, out_dir: str, options: Dict[str, Any]) -> Report:
    """Converts one file of a batch into out_dir; a failure is reported, not
    raised, so that one bad file does not end the batch."""
    start = time.perf_counter()
    dst = output_path(out_dir, src)
    os.makedirs(out_dir, exist_ok=True)
    remove_leftovers(dst)
    try:
        return convert(src, dst, **options)
    except Error as e:
        return Report(input=src, status="failed", error=str(e), code=e.code,
                      seconds=time.perf_counter() - start)
    except OSError as e:
        return Report(input=src, status="failed", error=f"{src}: {e.strerror or e}",
                      seconds=time.perf_counter() - start)


def _convert_chunk(chunk: List[str], out_dir: str, options: Dict[str, Any]) -> List[Report]:
    return [convert_one(src, out_dir, options) for src in chunk]


def convert_many(paths: Iterable[PathLike], out_dir: PathLike, *, client: Any = None,
                 jobs: Optional[int] = None, **options: Any) -> List[Report]:
    """Converts every file of paths into OUT_DIR/NAME.wk1; returns their
    reports in the order of paths.

    Without ``client`` the files are converted in ``jobs`` local processes
    (default: one per processor; 1 converts in this process). With a
    ``dask.distributed.Client`` each file becomes a task on that cluster
    (``jobs`` is then not used: the cluster's workers decide): the names
    must be ones the workers see (a shared folder), and the package must be
    installed where the workers run. ``options`` are those
    of ``convert``. A file that fails gets a report with status "failed"
    and its error; two inputs that would give the same worksheet name are
    refused before anything is converted.

    >>> from dask.distributed import Client
    >>> reports = zrz20t.convert_many(glob.glob("tables/*.csv"), "out", client=Client())
    """
    check_options(options)
    sources = [os.fsdecode(p) for p in paths]
    folder = os.fsdecode(out_dir)
    taken: Dict[str, str] = {}
    for src in sources:
        dst = output_path(folder, src)
        if dst in taken:
            raise option_error(f"{taken[dst]} and {src} would both be written to {dst}"
                               if taken[dst] != src else f"{src} is named twice")
        taken[dst] = src
    if not sources:
        return []
    os.makedirs(folder, exist_ok=True)

    if client is not None:
        futures = client.map(convert_one, sources, out_dir=folder, options=options, pure=False)
        gathered: List[Report] = client.gather(futures)
        return gathered

    workers = jobs if jobs is not None else (os.cpu_count() or 1)
    if workers < 1:
        raise option_error(f"jobs takes a number from 1, not {jobs!r}")
    workers = min(workers, len(sources))
    if workers == 1:
        return _convert_chunk(sources, folder, options)
    # Small chunks keep the processes busy to the end; enough of them that
    # the cost of handing one over stays small beside the conversions.
    size = max(1, min(64, len(sources) // (workers * 8)))
    chunks = [sources[i:i + size] for i in range(0, len(sources), size)]
    reports: List[Report] = []
    with concurrent.futures.ProcessPoolExecutor(max_workers=workers) as pool:
        for done in pool.map(_convert_chunk, chunks, [folder] * len(chunks),
                             [options] * len(chunks)):
            reports.extend(done)
    return reports
