#!/usr/bin/python3
"""Puts each small fault of tests/mutants.txt into the sources in turn, builds
incrementally in a build directory of its own, runs the tests that should
notice, and puts the file back. Reports every mutant the tests let through
(survived), every one whose text is no longer in its file (stale: it did not
apply, so it is not counted as caught) and every one that did not build.
Exits 0 only when every mutant applied, built and was caught.

    scripts/mutation-check.py [--build-dir DIR] [--only SUBSTRING] [--list FILE]

The list: one mutant a line, five fields separated by " ||| ": the file, the
exact text to replace (it must occur once), its replacement, a ctest -R
pattern of the tests that should catch it, and what the fault is; <NL> in a
text stands for a line end. Lines
starting with # and blank lines are left out. A pattern "pytest ARGS" runs
the Python package's tests instead (python -m pytest ARGS, from python/
with the build's library).
"""
import argparse
import os
import pathlib
import shutil
import signal
import subprocess
import sys
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent


def read_mutants(path):
    mutants = []
    for number, line in enumerate(path.read_text().splitlines(), 1):
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        fields = line.split(" ||| ")
        if len(fields) != 5:
            sys.exit(f"{path}:{number}: five fields separated by ' ||| ' expected")
        file, old, new, tests, what = (f.strip() if i in (0, 3, 4) else f.replace("<NL>", "\n")
                                       for i, f in enumerate(fields))
        mutants.append({"line": number, "file": file, "old": old, "new": new, "tests": tests,
                        "what": what})
    return mutants


def run(command, **kw):
    return subprocess.run(command, cwd=ROOT, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          text=True, **kw)


def configure(build_dir):
    if (build_dir / "build.ninja").exists():
        return
    compiler = ["-DCMAKE_CXX_COMPILER=g++", "-DCMAKE_C_COMPILER=gcc"]
    r = run(["cmake", "-S", ".", "-B", str(build_dir), "-G", "Ninja",
             "-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DZRZ_WERROR=ON"] + compiler)
    if r.returncode != 0:
        sys.exit(r.stdout)


def build(build_dir, jobs):
    return run(["cmake", "--build", str(build_dir), "-j", str(jobs), "--target", "zrz20t_tests",
                "xnv2wk1"])


def tests_pass(build_dir, pattern, jobs):
    if pattern.startswith("pytest "):
        # The package from the checkout, on the library just built.
        env = dict(os.environ, CI="true", PYTHONPATH=str(ROOT / "python"),
                   ZRZ20T_LIBRARY=str(build_dir / "src" / "libzrz20t.so"),
                   ZRZ20T_EXAMPLES=str(ROOT / "examples"))
        r = subprocess.run(["/usr/bin/python3", "-m", "pytest", "-p", "no:cacheprovider", "-q", "-x"]
                           + pattern.split()[1:], cwd=ROOT / "python", env=env,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        return r.returncode == 0, r.stdout
    r = run(["ctest", "--test-dir", str(build_dir), "-j", str(jobs), "-R", pattern,
             "--timeout", "300", "--stop-on-failure"], env=dict(os.environ, CI="true"))
    return r.returncode == 0, r.stdout


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", default="build-mutants")
    parser.add_argument("--list", default="tests/mutants.txt")
    parser.add_argument("--only", default="", help="only mutants whose file or description holds this")
    parser.add_argument("--jobs", type=int, default=6)
    args = parser.parse_args()
    build_dir = (ROOT / args.build_dir).resolve()
    mutants = [m for m in read_mutants(ROOT / args.list)
               if args.only in m["file"] or args.only in m["what"]]
    # A run ended by a signal puts the mutated file back as well; one ended
    # harder left FILE.unmutated, put back here.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    signal.signal(signal.SIGHUP, lambda *_: sys.exit(129))
    for m in read_mutants(ROOT / args.list):
        saved = ROOT / (m["file"] + ".unmutated")
        if saved.exists():
            shutil.copyfile(saved, ROOT / m["file"])
            saved.unlink()
            print("restored", m["file"], "from an earlier run")

    configure(build_dir)
    r = build(build_dir, args.jobs)
    if r.returncode != 0:
        sys.exit("the unchanged sources do not build:\n" + r.stdout)
    patterns = sorted({m["tests"] for m in mutants})
    for pattern in patterns:
        ok, out = tests_pass(build_dir, pattern, args.jobs)
        if not ok:
            sys.exit(f"the unchanged sources fail the tests '{pattern}':\n{out}")

    caught, survived, stale, unbuilt = [], [], [], []
    started = time.monotonic()
    for m in mutants:
        path = ROOT / m["file"]
        label = f"{args.list}:{m['line']} {m['file']}: {m['what']}"
        original = path.read_bytes() if path.exists() else None
        text = original.decode() if original is not None else ""
        if text.count(m["old"]) != 1:
            stale.append(f"{label} (text found {text.count(m['old'])} times)")
            print("STALE    ", label, flush=True)
            continue
        saved = path.with_name(path.name + ".unmutated")
        shutil.copy2(path, saved)
        try:
            path.write_text(text.replace(m["old"], m["new"]))
            t0 = time.monotonic()
            r = build(build_dir, args.jobs)
            if r.returncode != 0:
                unbuilt.append(label)
                print("UNBUILT  ", label, flush=True)
                continue
            ok, _ = tests_pass(build_dir, m["tests"], args.jobs)
            (survived if ok else caught).append(label)
            print("SURVIVED " if ok else "caught   ", label,
                  f"({time.monotonic() - t0:.0f} s)", flush=True)
        finally:
            # A fresh time stamp, so that the build sees the file changed back.
            shutil.copyfile(saved, path)
            saved.unlink()
    build(build_dir, args.jobs)

    minutes = (time.monotonic() - started) / 60
    print(f"\n{len(mutants)} mutants: {len(caught)} caught, {len(survived)} survived, "
          f"{len(stale)} stale, {len(unbuilt)} did not build ({minutes:.1f} min)")
    for title, items in (("survived", survived), ("stale", stale), ("did not build", unbuilt)):
        for item in items:
            print(f"  {title}: {item}")
    return 0 if len(caught) == len(mutants) else 1


if __name__ == "__main__":
    sys.exit(main())
