#!/usr/bin/env python3
"""Benchmark: builds an optimised lintora, generates its inputs, and prints
each case's time as a ratio to a yardstick command run on the same file
(median of many repetitions, taken in turn with the yardstick's), and the peak
memory of every run. Every program's output goes to /dev/null; what replacing
an existing .vz file adds is printed on a line of its own."""
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
BUILD = os.path.join(HERE, "build")


def build():
    subprocess.run(["cmake", "-S", ROOT, "-B", BUILD, "-DCMAKE_BUILD_TYPE=Release",
                    "-DLINTORA_TESTS=OFF"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", BUILD, "-j"], check=True, stdout=subprocess.DEVNULL)
    return (os.path.join(BUILD, "lintora"), os.path.join(BUILD, "lintora-check"),
            os.path.join(BUILD, "lintora-tape"))


def peak_kib(argv):
    """The peak resident memory of one run, as GNU time measures it."""
    with tempfile.NamedTemporaryFile("r") as report:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report.name, *argv],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return int(report.read().split()[-1])


def run_once(argv, stdin_path=None):
    """Runs argv with output to /dev/null; returns (seconds, status)."""
    stdin_fd = os.open(stdin_path or "/dev/null", os.O_RDONLY)
    null = os.open("/dev/null", os.O_WRONLY)
    actions = [(os.POSIX_SPAWN_DUP2, stdin_fd, 0), (os.POSIX_SPAWN_DUP2, null, 1),
               (os.POSIX_SPAWN_DUP2, null, 2)]
    start = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=actions)
    _, status = os.waitpid(pid, 0)
    seconds = time.perf_counter() - start
    os.close(stdin_fd)
    os.close(null)
    return seconds, os.waitstatus_to_exitcode(status)


def allowed_statuses(argv):
    # lintora-check exits 1 when it has findings.
    return (0, 1) if os.path.basename(argv[0]) == "lintora-check" else (0,)


def measure(argv, reps, stdin_path=None):
    """The median time of `reps` runs."""
    times = []
    for _ in range(reps):
        seconds, status = run_once(argv, stdin_path)
        if status not in allowed_statuses(argv):
            sys.exit(f"failed with status {status}: {' '.join(argv)}")
        times.append(seconds)
    return statistics.median(times)


def measure_pair(argv, yardstick, reps):
    """`reps` runs of argv, each followed by one of its yardstick, so that what
    the machine is doing at the time weighs on both alike: the median time of
    each, and the median of the pairs' ratios."""
    mine, theirs = [], []
    for _ in range(reps):
        for command, times in ((argv, mine), (yardstick, theirs)):
            seconds, status = run_once(command)
            if status not in allowed_statuses(command):
                sys.exit(f"failed with status {status}: {' '.join(command)}")
            times.append(seconds)
    ratio = statistics.median(m / t for m, t in zip(mine, theirs))
    return statistics.median(mine), statistics.median(theirs), ratio


def dense_numbered(path, lintora, *mode):
    """Lines of 989 characters, dense in keywords, strings and escapes, as
    many as the 32 KB program image holds (converted with the words of `mode`)."""
    unit = 'PRINT "Hi %a \\::\\ .";A$:IF X>1 THEN GOTO 10:FOR I=1 TO 9:NEXT I:'
    lines = []
    def write(count):
        with open(path, "w") as out:
            for number in range(1, count + 1):
                head = f"{number} "
                out.write(head + (unit * 40)[: 989 - len(head)] + "\n")
    count = 1
    while True:
        write(count + 1)
        fits = subprocess.run([lintora, *mode, "-o", "/dev/null", path], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode == 0
        if not fits:
            break
        count += 1
    write(count)


def labels_at_limit(path, lintora):
    """1999 label definitions, then lines of references to the last-defined
    labels, as many as the program image holds."""
    refs = ":".join(f"GOTO @label{1998 - (i % 8):04d}" for i in range(60))[:980]
    def write(count):
        with open(path, "w") as out:
            for i in range(1999):
                out.write(f"@label{i:04d}:\n")
            out.write((refs + "\n") * count)
    count = 1
    while True:
        write(count + 1)
        if subprocess.run([lintora, "-l", "-o", "/dev/null", path], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode != 0:
            break
        count += 1
    write(count)


def dropped_lines(path, megabytes, line="#" + "x" * 62 + "\n"):
    block = line * (1024 * 1024 // len(line))
    with open(path, "w", newline="") as out:
        for _ in range(megabytes):
            out.write(block)


def many_findings(path):
    """Lines of 989 characters that are all ? statements: 16,000 findings."""
    with open(path, "w") as out:
        for number in range(1, 34):
            head = f"{number} "
            out.write(head + ("?:" * 500)[: 989 - len(head)] + "\n")


def page_times(dense, big, lintora_seconds, check_seconds, reps):
    """The page (built with emscripten into build-web/, its test packages
    installed) converting and checking the dense input, against lintora and
    lintora-check on the same input (the page's check gives its 16,000
    findings and their edits as data too, about six times the program's
    time); its start from the disk against lintora; a 50 MB .bas opened, against
    two seconds; a keystroke in it, against one frame at 60 Hz; converting and
    checking the dense input, the largest program lintora takes, against 100
    ms. True when all meet their targets, or when there is no page to measure."""
    page = os.path.join(ROOT, "build-web", "web", "index.html")
    if not (os.path.exists(page) and os.path.isdir(os.path.join(ROOT, "tests", "web", "node_modules"))):
        print("page: not measured (build it with emscripten into build-web/ and run npm ci in tests/web/)")
        return True
    out = subprocess.run(["node", os.path.join(HERE, "page.mjs"), page, dense, str(reps), big],
                         check=True, capture_output=True, text=True).stdout.split()
    ready, convert, opening, key, check, program_key, reload = (float(x) / 1000 for x in out)
    ok = True
    for name, seconds, yardstick, target in (("5 page: convert case 1 input", convert, lintora_seconds, 5.0),
                                             ("5 page: check case 1 input", check, check_seconds, 10.0),
                                             # case 1 is the largest program lintora takes
                                             ("5 page: convert it, in 100 ms", convert, 0.1, 1.0),
                                             ("5 page: check it, in 100 ms", check, 0.1, 1.0),
                                             ("5 page: ready from the disk", ready, lintora_seconds, 300.0),
                                             ("5 page: open a 50 MB .bas", opening, 2.0, 1.0),
                                             ("5 page: a keystroke in it", key, 1 / 60, 1.0),
                                             ("5 page: key, 3,000 lines", program_key, 1 / 60, 1.0),
                                             ("5 page: reload a 3 MB text", reload, 0.5, 1.0)):
        ratio = seconds / yardstick
        ok &= ratio <= target
        print(f"{name:32} {seconds * 1000:9.2f}ms {yardstick * 1000:9.2f}ms {ratio:7.2f} {target:7.1f}"
              + ("" if ratio <= target else "  MISSED"))
    return ok


def lsp_times(dense, check_seconds, reps):
    """lintora-lsp (built beside the others, where nlohmann-json is installed):
    the time from a change of the dense input, the largest program lintora
    takes, to its diagnostics, against lintora-check on the same text and
    against one frame at 60 Hz. True when both meet their targets, or when
    there is no server to measure."""
    server = os.path.join(BUILD, "lintora-lsp")
    if not os.path.exists(server):
        print("lsp: not measured (lintora-lsp is built where nlohmann-json is installed)")
        return True
    process = subprocess.Popen([server], stdin=subprocess.PIPE, stdout=subprocess.PIPE)

    def send(message):
        body = json.dumps(message).encode()
        process.stdin.write(b"Content-Length: %d\r\n\r\n" % len(body) + body)
        process.stdin.flush()

    def receive():
        length = 0
        while True:
            line = process.stdout.readline()
            if line in (b"\r\n", b"\n", b""):
                break
            if line.lower().startswith(b"content-length:"):
                length = int(line.split(b":")[1])
        return json.loads(process.stdout.read(length))

    def diagnostics(version):
        while True:
            message = receive()
            if message.get("method") == "textDocument/publishDiagnostics" and message["params"].get("version") == version:
                return message

    text = open(dense).read()
    uri = "file:///dense.bas"
    send({"jsonrpc": "2.0", "id": 1, "method": "initialize", "params": {"capabilities": {}}})
    receive()
    send({"jsonrpc": "2.0", "method": "textDocument/didOpen",
          "params": {"textDocument": {"uri": uri, "languageId": "basic", "version": 1, "text": text}}})
    diagnostics(1)
    times = []
    for version in range(2, reps + 2):
        # One character of the first line's string typed over, and back: the
        # line stays as long (the dense lines are as long as lintora takes).
        change = {"range": {"start": {"line": 0, "character": 9}, "end": {"line": 0, "character": 10}},
                  "text": "J" if version % 2 else "H"}
        start = time.perf_counter()
        send({"jsonrpc": "2.0", "method": "textDocument/didChange",
              "params": {"textDocument": {"uri": uri, "version": version}, "contentChanges": [change]}})
        diagnostics(version)
        times.append(time.perf_counter() - start)
    send({"jsonrpc": "2.0", "id": 2, "method": "shutdown"})
    receive()
    send({"jsonrpc": "2.0", "method": "exit"})
    process.wait()
    seconds = statistics.median(times)
    ok = True
    for name, yardstick, target in (("8 lsp: change to diagnostics", check_seconds, 2.0),
                                    ("8 lsp: the same, in a frame", 1 / 60, 1.0)):
        ratio = seconds / yardstick
        ok &= ratio <= target
        print(f"{name:32} {seconds * 1000:9.2f}ms {yardstick * 1000:9.2f}ms {ratio:7.2f} {target:7.1f}"
              + ("" if ratio <= target else "  MISSED"))
    return ok


def run_times(reps):
    """lintora-run --headless of hello.bas on the Laser, from start to exit,
    against MAME alone running the same system for 3 machine seconds. True when
    it meets its target, or when there is no MAME or no ROM set to measure with."""
    runner = os.path.join(BUILD, "lintora-run")
    mame = shutil.which("mame") or ("/usr/games/mame" if os.access("/usr/games/mame", os.X_OK) else None)
    roms = os.environ.get("LINTORA_ROMPATH") or os.path.join(os.path.dirname(ROOT), "shared", "roms")
    if mame is None or not os.path.isdir(os.path.join(roms, "laser310")):
        print("9 run: not measured (needs MAME and the laser310 ROM set in LINTORA_ROMPATH)")
        return True
    mine = [runner, "--headless", "--mame", mame, "--rompath", roms, os.path.join(ROOT, "examples", "hello.bas")]
    theirs = [mame, "laser310", "-rompath", roms, "-video", "none", "-sound", "none", "-nothrottle",
              "-seconds_to_run", "3"]
    seconds, yardstick, ratio = measure_pair(mine, theirs, min(reps, 21))
    target = 1.5
    print(f"{'9 run: hello.bas headless':32} {seconds * 1000:9.2f}ms {yardstick * 1000:9.2f}ms {ratio:7.2f} {target:7.1f}"
          + ("" if ratio <= target else "  MISSED"))
    return ratio <= target


def main():
    reps = int(os.environ.get("BENCH_REPS", "61"))
    lintora, check, tape = build()
    cat, wc = "/bin/cat", "/usr/bin/wc"
    with tempfile.TemporaryDirectory() as tmp:
        files = {name: os.path.join(tmp, name) for name in
                 ("dense.bas", "typed.bas", "labels.bas", "dropped.bas", "small.bas", "empty.bas", "crlf.bas",
                  "hashes.bas", "many.bas", "one.bas", "dense.vz", "dense.wav", "small.vz", "big.bas", "long.bas")}
        dense_numbered(files["dense.bas"], lintora)
        dense_numbered(files["typed.bas"], lintora, "--as-typed")  # blanks stored: fewer lines fill the image
        labels_at_limit(files["labels.bas"], lintora)
        dropped_lines(files["dropped.bas"], 100)
        dropped_lines(files["empty.bas"], 100, "\n")
        dropped_lines(files["crlf.bas"], 100, "\r\n")
        dropped_lines(files["hashes.bas"], 100, "#\n")
        many_findings(files["many.bas"])
        with open(files["big.bas"], "w") as out:  # 50 MB of BASIC, for the page
            line = '10 PRINT "' + "X" * 60 + '"\n'
            out.write(line * (50_000_000 // len(line) + 1))
        with open(files["one.bas"], "w") as out:
            out.write("10 ?\n")
        with open(files["small.bas"], "w") as out:
            out.write("#" + "x" * 62 + "\n" * 1 + ("#" + "x" * 62 + "\n") * 15)
        out_vz = os.path.join(tmp, "out.vz")
        # The image goes to standard output, which is /dev/null as for the
        # yardsticks; replacing a file costs what the file system asks, shown apart.
        conv = lambda *args: [lintora, "-o", "-", *args]
        subprocess.run([lintora, "-o", files["dense.vz"], files["dense.bas"]], check=True, stderr=subprocess.DEVNULL)
        subprocess.run([tape, "-f", "wav", "-o", files["dense.wav"], files["dense.vz"]], check=True,
                       stderr=subprocess.DEVNULL)
        subprocess.run([lintora, "-o", files["small.vz"], files["one.bas"]], check=True, stderr=subprocess.DEVNULL)
        wav = lambda path: [tape, "-f", "wav", "-o", "-", path]

        cases = [
            ("1 dense numbered 32 KB image", conv(files["dense.bas"]), [cat, files["dense.bas"]], 2.0, reps),
            ("2 labels at the limits", conv("-l", files["labels.bas"]), [cat, files["labels.bas"]], 2.0, reps),
            ("3 100 MB dropped lines", conv(files["dropped.bas"]), [wc, "-l", files["dropped.bas"]], 3.0, 5),
            ("3 same, labels mode", conv("-l", files["dropped.bas"]), [wc, "-l", files["dropped.bas"]], 6.0, 5),
            ("3 100 MB empty lines", conv(files["empty.bas"]), [wc, "-l", files["empty.bas"]], 3.0, 5),
            ("3 100 MB CR LF empty lines", conv(files["crlf.bas"]), [wc, "-l", files["crlf.bas"]], 3.0, 5),
            ("3 100 MB 2-byte # lines", conv(files["hashes.bas"]), [wc, "-l", files["hashes.bas"]], 3.0, 5),
            # lintora-check against lintora itself on the same input.
            ("4 check: case 1 input", [check, files["dense.bas"]], conv(files["dense.bas"]), 2.0, reps),
            ("4 check: case 2 input", [check, "-l", files["labels.bas"]], conv("-l", files["labels.bas"]), 3.0, reps),
            ("4 check: case 3 input", [check, files["dropped.bas"]], conv(files["dropped.bas"]), 3.0, 5),
            # The as-typed mode against the default one on the same input.
            ("6 as typed, image-full input", conv("--as-typed", files["typed.bas"]), conv(files["typed.bas"]), 1.5,
             reps),
            # The audio of the case 1 program (a 38 MB WAV) against cat of that WAV.
            ("7 tape: WAV of case 1", wav(files["dense.vz"]), [cat, files["dense.wav"]], 2.0, reps),
        ]
        failed = False
        print(f"{'case':32} {'lintora':>10} {'yardstick':>10} {'ratio':>7} {'target':>7} {'peak KiB':>9}")
        peaks = {}
        for name, argv, yardstick, target, n in cases:
            mine, theirs, ratio = measure_pair(argv, yardstick, n)
            peak = peak_kib(argv)
            peaks[name] = peak
            ok = ratio <= target
            failed |= not ok
            print(f"{name:32} {mine * 1000:9.2f}ms {theirs * 1000:9.2f}ms {ratio:7.2f} {target:7.1f} {peak:9d}"
                  + ("" if ok else "  MISSED"))

        to_file, to_output, _ = measure_pair([lintora, "-o", out_vz, files["dense.bas"]], conv(files["dense.bas"]), reps)
        print(f"replacing an existing out.vz (case 1) adds {(to_file - to_output) * 1000:.2f} ms to lintora's "
              f"{to_output * 1000:.2f} ms")

        failed |= not page_times(files["dense.bas"], files["big.bas"], measure(conv(files["dense.bas"]), reps),
                                 measure([check, files["dense.bas"]], reps), reps)
        failed |= not lsp_times(files["dense.bas"], measure([check, files["dense.bas"]], reps), reps)
        failed |= not run_times(reps)

        small_peak = peak_kib(conv(files["small.bas"]))
        check_small_peak = peak_kib([check, files["small.bas"]])
        cat_peak = peak_kib([cat, files["dropped.bas"]])
        print(f"peak memory: 1 KB input {small_peak} KiB (lintora-check {check_small_peak} KiB), cat {cat_peak} KiB")
        # lintora-check with 16,000 findings against one finding; the WAV of the
        # image-full program against that of a one-line program.
        one_peak, many_peak = peak_kib([check, files["one.bas"]]), peak_kib([check, files["many.bas"]])
        flat = many_peak <= one_peak + 2048
        failed |= not flat
        print(f"  {'4 check: 16,000 findings':30} {many_peak} KiB (one finding {one_peak} KiB)"
              + ("" if flat else "  MORE THAN 2 MiB ABOVE"))
        # lintora-renumber refuses a 100 MB line as it reads it, holding no more of it than a block.
        renumber = os.path.join(BUILD, "lintora-renumber")
        with open(files["long.bas"], "w") as out:
            out.write("10 END\n20 REM " + "x" * 100_000_000 + "\n")
        long_peak, one_line_peak = peak_kib([renumber, files["long.bas"]]), peak_kib([renumber, files["one.bas"]])
        flat = long_peak <= one_line_peak + 512
        failed |= not flat
        print(f"  {'renumber: a 100 MB line':30} {long_peak} KiB (a one-line program {one_line_peak} KiB)"
              + ("" if flat else "  GROWS WITH THE INPUT"))
        small_wav_peak = peak_kib(wav(files["small.vz"]))
        wav_peak = peaks.pop("7 tape: WAV of case 1")
        flat = wav_peak <= 2048 and wav_peak <= small_wav_peak + 512
        failed |= not flat
        print(f"  {'7 tape: WAV of case 1':30} {wav_peak} KiB (of a one-line program {small_wav_peak} KiB)"
              + ("" if flat else "  NOT FLAT UNDER 2 MiB"))
        for name, peak in peaks.items():
            if name.startswith("4 "):
                # The checker keeps what it learns of the program, which the image bounds.
                same = peak <= check_small_peak + 4096
                failed |= not same
                print(f"  {name:30} {peak} KiB" + ("" if same else "  GROWS WITH THE INPUT"))
                continue
            # The fixed buffers bound the memory; only the image's own pages may add to it.
            same = peak <= small_peak + 512
            within = peak <= 2 * cat_peak
            failed |= not (same and within)
            print(f"  {name:30} {peak} KiB" + ("" if same else "  GROWS WITH THE INPUT")
                  + ("" if within else "  ABOVE 2 x cat"))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
