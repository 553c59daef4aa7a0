"""zrz20t.convert_many: local processes, and a Dask cluster that loses a
worker in the middle of a batch."""

import os
import signal
import threading
import time

import pytest

import zrz20t
from conftest import gnumeric_cells, leftovers


def make_tables(folder, count, rows):
    folder.mkdir(exist_ok=True)
    paths = []
    for i in range(count):
        p = folder / f"table{i:03d}.csv"
        p.write_text("Item,Price,Count\n" +
                     "".join(f"Item {i}-{r},{r}.25,{i * r}\n" for r in range(rows)))
        paths.append(str(p))
    return paths


@pytest.mark.parametrize("jobs", [1, 3])
def test_local_processes_convert_every_file_and_report_failures(tmp_path, jobs):
    paths = make_tables(tmp_path / "in", 12, 5)
    paths.insert(4, str(tmp_path / "in" / "missing.csv"))
    out = tmp_path / "out"
    reports = zrz20t.convert_many(paths, out, jobs=jobs, delimiter=",")
    assert [r.input for r in reports] == paths
    failed = [r for r in reports if r.status == "failed"]
    assert [r.input for r in failed] == [paths[4]]
    assert failed[0].code == zrz20t.errors.CODES["CANNOT_OPEN"] and "missing.csv" in failed[0].error
    for r in reports:
        if r.ok:
            assert r.worksheets == [str(out / (os.path.basename(r.input)[:-4] + ".wk1"))]
            assert r.cells == 6 * 3
    assert gnumeric_cells(out / "table003.wk1")[(2, 2)] == 3.0


def test_names_that_would_share_a_worksheet_are_refused_before_anything_runs(tmp_path):
    (tmp_path / "a").mkdir()
    (tmp_path / "b").mkdir()
    for d in "ab":
        (tmp_path / d / "x.csv").write_text("1\n")
    with pytest.raises(zrz20t.OptionError, match="would both be written"):
        zrz20t.convert_many([tmp_path / "a" / "x.csv", tmp_path / "b" / "x.csv"], tmp_path / "o")
    with pytest.raises(zrz20t.OptionError, match="unknown option"):
        zrz20t.convert_many([tmp_path / "a" / "x.csv"], tmp_path / "o", colour="red")
    assert not (tmp_path / "o").exists()
    with pytest.raises(zrz20t.OptionError, match="jobs takes a number from 1"):
        zrz20t.convert_many([tmp_path / "a" / "x.csv"], tmp_path / "p", jobs=0)


def test_a_dask_batch_survives_a_worker_killed_in_the_middle(tmp_path):
    distributed = pytest.importorskip("distributed")
    paths = make_tables(tmp_path / "in", 80, 20000)
    out = tmp_path / "out"
    cluster = distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                       dashboard_address=None, silence_logs=50)
    client = distributed.Client(cluster)
    try:
        before = set(client.run(os.getpid).values())
        result = {}

        def run():
            result["reports"] = zrz20t.convert_many(paths, out, client=client)

        batch = threading.Thread(target=run)
        batch.start()
        deadline = time.monotonic() + 120
        # Killed once ten files are written and others are being written, or
        # at the latest when half are written (a loaded machine may never
        # show a file being written between two looks).
        while time.monotonic() < deadline and not (
                out.exists() and (len(list(out.glob("*.wk1"))) >= 10 and leftovers(out)
                                  or len(list(out.glob("*.wk1"))) >= len(paths) // 2)):
            time.sleep(0.005)
        written_at_kill = len(list(out.glob("*.wk1")))
        os.kill(sorted(before)[0], signal.SIGKILL)
        batch.join(300)
        assert not batch.is_alive()
        # The batch may end on the other worker before the nanny's new one is
        # up: wait for it.
        client.wait_for_workers(2, timeout=120)
        after = set(client.run(os.getpid).values())
    finally:
        client.close()
        cluster.close()
    assert 10 <= written_at_kill < len(paths), "the worker was killed in the middle"
    assert len(after - before) == 1, "the nanny started a new worker in place of the killed one"

    reports = result["reports"]
    assert [r.input for r in reports] == paths
    assert all(r.status == "written" and r.cells == 20001 * 3 for r in reports)
    names = sorted(p.name for p in out.iterdir())
    assert names == sorted(os.path.basename(p)[:-4] + ".wk1" for p in paths)
    assert leftovers(out) == []
    # Every worksheet is whole: byte for byte what a conversion here writes.
    reference = tmp_path / "reference.wk1"
    for p in paths:
        zrz20t.convert(p, reference)
        assert (out / (os.path.basename(p)[:-4] + ".wk1")).read_bytes() == reference.read_bytes(), p
