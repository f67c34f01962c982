#!/usr/bin/env python3
"""Runs two builds of the programs on the same generated programs and says
where their outputs differ: standard output, standard error, exit status and
the files written, byte for byte.

    python3 bench/same_outputs.py OLD_BUILD NEW_BUILD [--programs N] [--seed S]

Each generated program is run through conversion (lintora, also --as-typed),
lintora-check (with and without --fix, also --as-typed), the listings of the
.vz (plain, -u, --labels), lintora-tape and lintora-renumber, on both
machines, in numbered and labels mode. For a change that should change no
output (a clean-up), every run must be the same; a change that mends a fault
shows its differences, which the list names one by one.
"""

import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile

# Statements both machines run, and some they do not, with the forms people
# write: glued words, ? for PRINT, escapes, DATA, jumps.
COMMON = [
    'PRINT "HELLO";A',
    "?A,B$",
    "A=A+1:B=A*2",
    "FORI=1TO10:NEXTI",
    "FOR I = 1 TO 5 STEP 2",
    "NEXT I",
    'INPUT "NAME";N$',
    "IF A>5 THEN {line}",
    "IFA=1THEN{line}ELSE{line}",
    "GOTO {line}",
    "GOSUB {line}",
    "RETURN",
    "ON A GOTO {line},{line}",
    "DATA 1,2,-3,\"X\"",
    "READ A,B",
    "RESTORE",
    "DIM A(10),B$(5)",
    'A$=CHR$(65)+LEFT$("ABC",2)',
    "PRINT TAB(5);SCORE",
    "REM A COMMENT ? WITH WORDS",
    "PRINT \"\\%A\";\"\\\\\"",
    "POKE 30779,8:A=PEEK(30779)",
    "PRINTSCORE",
    "X=(JANDG6)",
    "END",
    "STOP",
    "CLS",
    'PRINT "A":REM"B"',
    "A=1:'COMMENT",
    "PRINT 1E3;.5;-2",
    "GO TO {line}",
]
LASER = ["SOUND 16,1;15,1", "COLOR 3,1:SET(10,10)", "MODE(1):CLS", "RESET(5,5)"]
GENIE = ["COLOUR 5:PLOT 10,10 TO 20,20", "CIRCLE 50,50,10", "SOUND 5,100", "CHAR 2"]


def program(rng, machine, labels):
    lines = []
    count = rng.randint(3, 30)
    numbers = sorted(rng.sample(range(1, 2000), count))
    pool = COMMON + (LASER if machine == "1" else GENIE)
    for k in range(count):
        statements = [rng.choice(pool) for _ in range(rng.randint(1, 3))]
        if labels:
            target = "@l%d" % rng.randrange(count)
        else:
            target = str(rng.choice(numbers + [9, 65000]))
        text = ":".join(s.replace("{line}", target) for s in statements)
        if labels:
            lines.append(("@l%d: " % k if rng.random() < 0.8 else "  ") + text)
        else:
            lines.append("%d %s" % (numbers[k], text))
    if rng.random() < 0.1:
        lines.insert(rng.randrange(len(lines)), str(rng.randint(1, 9999)) if not labels else "")
    ending = "\r\n" if rng.random() < 0.2 else "\n"
    return ending.join(lines) + ending


def runs(machine, labels):
    mode = ["-t", machine] + (["-l"] if labels else [])
    yield "lintora", ["lintora"] + mode + ["-o", "p.vz", "p.bas"]
    yield "lintora as typed", ["lintora"] + mode + ["--as-typed", "-o", "t.vz", "p.bas"]
    yield "check", ["lintora-check"] + mode + ["p.bas"]
    yield "check as typed", ["lintora-check"] + mode + ["--as-typed", "p.bas"]
    yield "check --fix", ["lintora-check"] + mode + ["--fix", "p.bas"]
    yield "check --fix as typed", ["lintora-check"] + mode + ["--fix", "--as-typed", "p.bas"]
    yield "list", ["lintora-list", "p.vz"]
    yield "list -u", ["lintora-list", "-u", "p.vz"]
    yield "list --labels", ["lintora-list", "--labels", "p.vz"]
    yield "tape", ["lintora-tape", "-o", "p.cas", "p.vz"]
    if not labels:
        yield "renumber", ["lintora-renumber", "-t", machine, "-s", "100", "p.bas"]


def run_in(build, folder, words):
    result = subprocess.run([os.path.join(os.path.abspath(build), words[0])] + words[1:], cwd=folder, capture_output=True, timeout=60)
    files = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            files[name] = f.read()
    return result.returncode, result.stdout, result.stderr, files


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--programs", type=int, default=2000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--show", type=int, default=20, help="differences shown in full")
    args = parser.parse_args()
    rng = random.Random(args.seed)
    compared = 0
    differences = []
    statuses = {}  # each run's exit statuses, to show what the programs reached
    work = tempfile.mkdtemp(prefix="same-outputs-")
    try:
        for n in range(args.programs):
            machine = rng.choice(["1", "2"])
            labels = rng.random() < 0.4
            source = program(rng, machine, labels).encode()
            folders = {}
            for side in ("old", "new"):
                folders[side] = os.path.join(work, side)
                shutil.rmtree(folders[side], ignore_errors=True)
                os.makedirs(folders[side])
                with open(os.path.join(folders[side], "p.bas"), "wb") as f:
                    f.write(source)
            for name, words in runs(machine, labels):
                old = run_in(args.old, folders["old"], words)
                new = run_in(args.new, folders["new"], words)
                compared += 1
                statuses.setdefault(name, {}).setdefault(new[0], 0)
                statuses[name][new[0]] += 1
                if old != new:
                    differences.append((n, name, source, old, new))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("%d runs of %d programs compared; %d differ" % (compared, args.programs, len(differences)))
    for name, by_status in statuses.items():
        print("  %s: %s" % (name, ", ".join("exit %d %d times" % kv for kv in sorted(by_status.items()))))
    for n, name, source, old, new in differences[: args.show]:
        print("--- program %d, %s" % (n, name))
        print(source.decode(errors="replace"))
        for label, a, b in zip(("status", "stdout", "stderr", "files"), old, new):
            if a != b:
                print("  %s: old %r" % (label, a if label != "files" else {k: v[:200] for k, v in a.items()}))
                print("  %s: new %r" % (label, b if label != "files" else {k: v[:200] for k, v in b.items()}))
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
