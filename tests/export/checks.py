#!/usr/bin/env python3
"""Checks of vorahead-export beyond the golden cases:

- conversion: every single byte and every lead/trail pair of the library's double-byte rule,
  read from generated files and converted by the program, against Python's cp932 codec, one
  character at a time: a character the codec does not decode must be one U+FFFD, with the
  field's bytes in value_bytes;
- jobs: a few thousand generated files (a tree, a list with missing names and a folder) give
  the same bytes for --jobs 1, 2 and 16, in JSON Lines and CSV;
- pipe: a reader that goes away ends the program soon, quietly, with status 1;
- memory: ten times the records (the same files named ten times) take no more memory;
- full: a write error on standard output (/dev/full) gives status 1 and one line;
- progress: shown with --progress once a run takes more than a second, and cleared; never
  when standard error is no terminal.

    checks.py [--wine] COMMAND...

--wine: the program is the Windows build; the POSIX-only checks (pipe, full, progress) are left
out, and a walk's "\\" is read as "/".
"""
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import run as cases  # noqa: E402  (the golden cases' readers and helpers)

KEYS = cases.KEYS
LEADS = list(range(0x7F, 0xA0)) + list(range(0xE0, 0x100))
TRAILS = list(range(0x40, 0x7F)) + list(range(0x80, 0xFD))
PAIRS_PER_VALUE = 60  # 120 bytes, within the 127 a value keeps
TIMEOUT = 300
# How much more memory ten times the records may take (the allocator's own noise).
MEMORY_SLACK_KIB = 2048


def directive(key, value):
    """A key directive for `value`, in the quote the value does not hold."""
    quote = b'"' if b"'" in value else b"'"
    return b"*" + key.encode() + b" " + quote + value + quote + b"\r\n"


def check_conversion(command, work):
    values = []
    # Single bytes: the printable and high ones (control bytes never reach a value). A lead
    # byte stands alone before the closing quote, which is no trail.
    for b in range(0x20, 0x100):
        values.append(bytes([b]))
    pairs = [bytes([lead, trail]) for lead in LEADS for trail in TRAILS]
    for i in range(0, len(pairs), PAIRS_PER_VALUE):
        values.append(b"".join(pairs[i:i + PAIRS_PER_VALUE]))
    folder = os.path.join(work, "conversion")
    os.mkdir(folder)
    files = {}
    for i in range(0, len(values), len(KEYS)):
        name = "c%04d.vor" % (i // len(KEYS))
        chunk = values[i:i + len(KEYS)]
        with open(os.path.join(folder, name), "wb") as f:
            for key, value in zip(KEYS, chunk):
                f.write(directive(key, value))
        files[name] = chunk
    p = subprocess.run(command + ["-r", "conversion"], cwd=work, capture_output=True,
                       timeout=TIMEOUT)
    if p.returncode != 0:
        return "status %d: %s" % (p.returncode, p.stderr[:200])
    wrong = []
    seen = 0
    for line in p.stdout.decode("utf-8").splitlines():
        record = cases.check_json_line(line, False)
        name = record["path"].replace("\\", "/").split("/")[-1]
        fields = dict((k, dict(f)) for k, f in record["fields"])
        for key, raw in zip(KEYS, files[name]):
            seen += 1
            field = fields.get(key)
            if field is None:
                wrong.append("%s: %s not read" % (raw.hex(), key))
                continue
            want = cases.expected_text(raw)
            if field["value"] != want:
                wrong.append("%s: %r, cp932 gives %r" % (raw.hex(), field["value"], want))
            elif ("value_bytes" in field) != ("\ufffd" in want):
                wrong.append("%s: value_bytes %s" % (raw.hex(), "value_bytes" in field))
    if seen != len(values):
        wrong.append("%d values read of %d" % (seen, len(values)))
    if wrong:
        return "%d values differ:\n  %s" % (len(wrong), "\n  ".join(wrong[:20]))
    print("conversion: %d single bytes and %d pairs as Python's cp932 gives them"
          % (0x100 - 0x20, len(pairs)))
    return None


def make_collection(work, count):
    """`count` files of generated headers in folders of up to 100, and a list of names."""
    rng = random.Random(0x566F7261)
    labels = ["曲名", "ジャンル", "作曲", "作詞", "編曲", "アーティスト"]
    root = os.path.join(work, "many")
    names = []
    for i in range(count):
        folder = os.path.join(root, "d%02d" % (i // 100))
        os.makedirs(folder, exist_ok=True)
        name = os.path.join(folder, "f%04d.vor" % i)
        lines = []
        for _ in range(rng.randint(0, 6)):
            if rng.random() < 0.5:
                lines.append(rng.choice(labels).encode("cp932") + "：".encode("cp932")
                             + ("値%d" % rng.randint(0, 999)).encode("cp932") + b"\r\n")
            else:
                lines.append(directive(rng.choice(KEYS), b"v%d" % rng.randint(0, 999)))
        lines.append(b"o4 c d e f g\r\n" * rng.randint(0, 200))
        with open(name, "wb") as f:
            f.write(b"".join(lines))
        names.append(os.path.relpath(name, work))
    # Every seventh file again, and now and then a missing name and a folder (walked: 100 files).
    listed = []
    records = len(names)
    for i, name in enumerate(names[::7]):
        listed.append(name)
        records += 1
        if i % 50 == 0:
            listed += ["many/missing%d.vor" % i, "many/d00"]
            records += 1 + 100
    with open(os.path.join(work, "many.list"), "wb") as f:
        f.write(b"\0".join(n.encode() for n in listed))
    return records


def archives_supported(command):
    return subprocess.run(command + ["-a", "--version"], capture_output=True).returncode == 0


def check_jobs(command, work):
    records = make_collection(work, 3000)
    runs = [("jsonl", []), ("csv", [])]
    if archives_supported(command):
        # The archive fixtures too: their members must come in the same order.
        shutil.copytree(os.path.join(HERE, "..", "data", "archives"),
                        os.path.join(work, "archives"))
        runs.append(("jsonl", ["-a", "archives"]))
    for fmt, extra in runs:
        outputs = {}
        for jobs in (1, 2, 16):
            p = subprocess.run(command + extra + ["-f", fmt, "-j", str(jobs), "-r", "many",
                                          "--files0-from=many.list"],
                               cwd=work, capture_output=True, timeout=TIMEOUT)
            if p.returncode != 1:  # the list names missing files and a folder
                return "--jobs %d: status %d" % (jobs, p.returncode)
            outputs[jobs] = (p.stdout, p.stderr)
        lines = outputs[1][0].count(b"\n") - (1 if fmt == "csv" else 0)
        if lines != records and not extra:
            return "%s: %d records, want %d" % (fmt, lines, records)
        for jobs in (2, 16):
            if outputs[jobs] != outputs[1]:
                return "%s %s: --jobs %d differs from --jobs 1" % (fmt, extra, jobs)
    if fmt == "csv":
        cases.csv_table(outputs[1][0], False)
    print("jobs: %d records the same for --jobs 1, 2 and 16, in JSON Lines and CSV%s"
          % (records, ", and with -a" if len(runs) > 2 else ""))
    return None


GNU_TIME = "/usr/bin/time"


def peak_kib(command, args, cwd):
    """The program's peak resident size in KiB, its output thrown away. GNU time measures it:
    a child of this script would count this script's own size from before its exec."""
    p = subprocess.run([GNU_TIME, "-f", "%M"] + command + args, cwd=cwd,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=TIMEOUT)
    return int(p.stderr.decode().strip().splitlines()[-1])


def check_memory(command, work):
    if not os.path.exists(GNU_TIME):
        print("memory: not measured, no %s (Debian package time)" % GNU_TIME)
        return None
    # The collection once, and named ten times over through a list: ten times the records must
    # not take more memory, since records are written as they are done.
    names = []
    for root, _, files in os.walk(os.path.join(work, "many")):
        names += [os.path.relpath(os.path.join(root, f), work) for f in files]
    with open(os.path.join(work, "ten.list"), "wb") as f:
        f.write(b"\0".join(n.encode() for n in names * 10))
    once = peak_kib(command, ["-j", "4", "-r", "many"], work)
    ten = peak_kib(command, ["-j", "4", "--files0-from=ten.list"], work)
    if ten - once > MEMORY_SLACK_KIB:
        return "peak %d KiB for %d records, %d KiB for ten times as many" % (once, len(names), ten)
    print("memory: peak %d KiB for %d records, %d KiB for ten times as many"
          % (once, len(names), ten))
    return None


def check_pipe(command, work):
    for jobs in ("1", "8"):
        p = subprocess.Popen(command + ["-j", jobs, "-r", "many", "many", "many"], cwd=work,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        p.stdout.readline()
        p.stdout.close()
        try:
            err = p.stderr.read()
            status = p.wait(timeout=20)
        except subprocess.TimeoutExpired:
            p.kill()
            return "--jobs %s: still running after its reader went away" % jobs
        if status != 1 or err:
            return "--jobs %s: status %d, standard error %r" % (jobs, status, err[:200])
    print("pipe: a reader that goes away ends the run quietly, status 1")
    return None


def check_full(command, work):
    with open("/dev/full", "wb") as full:
        p = subprocess.run(command + ["-r", "many"], cwd=work, stdout=full,
                           stderr=subprocess.PIPE, timeout=TIMEOUT)
    want = b"vorahead-export: write error: No space left on device\n"
    if p.returncode != 1 or p.stderr != want:
        return "status %d, standard error %r" % (p.returncode, p.stderr[:200])
    print("full: status 1 and one line on a write error")
    return None


def check_progress(command, work):
    fifo = os.path.join(work, "slow.vor")
    os.mkfifo(fifo)

    def slow_writer():
        time.sleep(1.6)
        with open(fifo, "wb") as f:
            f.write(b"*Title 'slow'\r\n")

    results = {}
    for flag in ("--progress", None):
        writer = threading.Thread(target=slow_writer)
        writer.start()
        args = ([flag] if flag else []) + ["-j", "2", "slow.vor", "-r", "many"]
        try:
            p = subprocess.run(command + args, cwd=work, capture_output=True, timeout=TIMEOUT)
        finally:
            # A run that ended without reading the pipe leaves the writer waiting to open it:
            # open it here, so that the check reports the run rather than hanging.
            if writer.is_alive():
                reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
                writer.join()
                os.close(reader)
        results[flag] = p
        if p.returncode != 0:
            return "%s: status %d" % (flag, p.returncode)
    shown = results["--progress"].stderr
    if not shown.startswith(b"\rvorahead-export: ") or b" files, " not in shown:
        return "no progress line with --progress: %r" % shown[:200]
    width = shown.rindex(b"\r", 0, len(shown) - 1) + 1
    if not shown.endswith(b"\r") or shown[width:-1].strip(b" ") != b"":
        return "progress line not cleared at the end: %r" % shown[-200:]
    if results[None].stderr:
        return "progress shown on standard error that is no terminal: %r" % results[None].stderr[:100]
    print("progress: shown with --progress after a second and cleared; not shown by default")
    return None


def main(argv):
    wine = False
    if argv and argv[0] == "--wine":
        wine = True
        argv = argv[1:]
    if not argv:
        print(__doc__)
        return 2
    command = [os.path.abspath(w) if "/" in w else w for w in argv]
    checks = [check_conversion, check_jobs]
    if not wine:
        checks += [check_memory, check_pipe, check_full, check_progress]
    passed = failed = 0
    with tempfile.TemporaryDirectory(prefix="vorahead-export-checks-") as work:
        for check in checks:
            try:
                problem = check(command, work)
            except (AssertionError, ValueError, subprocess.TimeoutExpired) as e:
                problem = str(e)
            if problem:
                failed += 1
                print("FAIL %s: %s" % (check.__name__, problem))
            else:
                passed += 1
    print("%d passed, %d failed" % (passed, failed))
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
