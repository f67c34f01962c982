#!/usr/bin/env python3
"""Compares two builds of lintora-check, byte for byte: for a change that must
not change what the checker says (a file split, a table for code).

Runs OLD and NEW on every program of the repository (examples/ and the .bas
files under tests/fixtures/; each .tsv of statements under
tests/fixtures/syntax/ as one program of its rows and as one program for each
row), and on the .bas files of any further folders named, in eight ways (-t 1
and -t 2, lintora's own mode and --as-typed, with and without --fix), and
compares standard output, standard error and exit status.

usage: bench/compare_check.py OLD NEW [FOLDER...]
Exits 0 when every run matched, 1 otherwise (the first 30 differences named).
Keep a copy of OLD built before the change: the build folder's binary is
replaced by the next build."""
import concurrent.futures
import glob
import itertools
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def programs(work, folders):
    """The programs to run: the repository's, the statements' as programs, the folders'."""
    found = sorted(glob.glob(os.path.join(ROOT, "examples", "**", "*.bas"), recursive=True))
    found += sorted(glob.glob(os.path.join(ROOT, "tests", "fixtures", "**", "*.bas"), recursive=True))
    for folder in folders:
        found += sorted(glob.glob(os.path.join(folder, "**", "*.bas"), recursive=True))
    for tsv in sorted(glob.glob(os.path.join(ROOT, "tests", "fixtures", "syntax", "**", "*.tsv"), recursive=True)):
        name = os.path.relpath(tsv, ROOT).replace(os.sep, "_")
        with open(tsv, "rb") as f:
            rows = f.read().split(b"\n")[1:]  # the first row names the columns
        lines = [cells[0] + b" " + cells[1] for cells in (row.split(b"\t") for row in rows)
                 if len(cells) >= 2 and cells[0].strip()]
        whole = os.path.join(work, name + ".bas")
        with open(whole, "wb") as f:
            f.write(b"\n".join(lines) + b"\n")
        found.append(whole)
        for i, line in enumerate(lines):
            one = os.path.join(work, "%s.%05d.bas" % (name, i))
            with open(one, "wb") as f:
                f.write(line + b"\n")
            found.append(one)
    return found


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    old, new, folders = sys.argv[1], sys.argv[2], sys.argv[3:]
    ways = [list(itertools.chain(m, a, x)) for m in (["-t", "1"], ["-t", "2"])
            for a in ([], ["--as-typed"]) for x in ([], ["--fix"])]

    def run(binary, args, program):
        p = subprocess.run([binary] + args + [program], capture_output=True, timeout=60)
        return p.returncode, p.stdout, p.stderr

    def same(job):
        args, program = job
        return job, run(old, args, program) == run(new, args, program)

    with tempfile.TemporaryDirectory() as work:
        jobs = [(args, program) for program in programs(work, folders) for args in ways]
        with concurrent.futures.ThreadPoolExecutor(4) as pool:
            different = [job for job, ok in pool.map(same, jobs, chunksize=64) if not ok]
    print("%d runs of each build compared (%d programs, %d ways); %d differ"
          % (len(jobs), len(jobs) // len(ways), len(ways), len(different)))
    for args, program in different[:30]:
        print("  differs:", " ".join(args), program)
    sys.exit(1 if different else 0)


if __name__ == "__main__":
    main()
