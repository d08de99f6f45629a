#!/usr/bin/env python3
"""End-to-end cases of vorahead-export (cases.txt): standard output, standard error and the
exit status compared byte for byte with expected/, and every output read back by real
readers: JSON Lines by json (keys and their order checked), CSV by csv, TSV by splitting and
undoing its escapes. A CSV or TSV case is also run as JSON Lines and must give the same table.

    run.py [--update] [--wine] [--archives] COMMAND...

COMMAND is the program, with any words before it (for example "wine vorahead-export.exe").
--update writes the expected files instead of comparing. --wine: the program is the Windows
build; POSIX-only cases are left out, and a walk's "\\" between folder and name is read as
"/". --archives runs the archive cases (cases-archives.txt, with archives/) instead.
"""
import csv
import io
import json
import os
import shlex
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
KEYS = ["Title", "Genre", "Composer", "Lyricist", "Arranger", "Artist", "ComposedYear",
        "VoradBy", "DataDate", "E-Mail", "HomePage", "DataVersion", "VoraVersion",
        "MidiDevice", "Impression", "Comment"]
SOURCES = {"label-line", "key-directive"}
TIMEOUT = 60


def fail(message):
    raise AssertionError(message)


def make_posix_only(root):
    """The POSIX-only fixtures, made at run time: names git and Windows cannot hold."""
    folder = os.path.join(root, "posix")
    os.mkdir(folder)
    with open(os.path.join(folder, "plain.vor"), "wb") as f:
        f.write(b"*Title 'plain'\r\n")
    for name in [b"\x83e\x83X.vor", b"tab\there.vor", b"new\nline.vor", b'comma,"q".vor',
                 b"back\\slash.vor"]:
        with open(os.path.join(os.fsencode(folder), name), "wb") as f:
            f.write(b"*Title '" + name.replace(b"'", b"") + b"'\r\n")
    os.symlink("../both.vor", os.path.join(folder, "link-to-file.vor"))
    os.symlink("../tree", os.path.join(folder, "link-to-dir"))
    os.symlink("nowhere.vor", os.path.join(folder, "dangling.vor"))
    os.mkfifo(os.path.join(folder, "fifo.vor"))


def make_bad_name_zip(root):
    """A stored zip whose one member's name is Shift-JIS bytes that do not convert (the
    unassigned pair 0x85 0x40), without the UTF-8 flag: written with a placeholder of the same
    length, then patched in the local header and the central directory."""
    import zipfile
    path = os.path.join(root, "badname.zip")
    with zipfile.ZipFile(path, "w", zipfile.ZIP_STORED) as z:
        info = zipfile.ZipInfo("XXok.vor", date_time=(1996, 4, 1, 12, 0, 0))
        z.writestr(info, b"*Title 'inside'\r\n")
    with open(path, "rb") as f:
        data = f.read()
    if data.count(b"XXok.vor") != 2:
        fail("placeholder name not found twice in badname.zip")
    with open(path, "wb") as f:
        f.write(data.replace(b"XXok.vor", b"\x85\x40ok.vor"))


def options(args):
    """The output format and whether entries are on, as the command line sets them."""
    fmt, entries = "jsonl", False
    words = iter(args)
    for word in words:
        if word == "--":
            break
        if word in ("-f", "--format"):
            fmt = next(words, fmt)
        elif word.startswith("--format="):
            fmt = word.split("=", 1)[1]
        elif word.startswith("-f") and len(word) > 2:
            fmt = word[2:]
        elif word in ("-a", "--archives"):
            entries = True
    return fmt, entries


def cp932_units(data):
    """The value's characters as the program cuts them: a lead byte and a trail byte, or one
    byte alone (the library's double-byte rule)."""
    def lead(b):
        return 0x7F <= b <= 0x9F or 0xE0 <= b <= 0xFF

    def trail(b):
        return 0x40 <= b <= 0x7E or 0x80 <= b <= 0xFC

    i = 0
    while i < len(data):
        n = 2 if lead(data[i]) and i + 1 < len(data) and trail(data[i + 1]) else 1
        yield data[i:i + n]
        i += n


# Five single bytes that Python's codec (like Windows) maps to U+0080 and private-use code
# points, and the C library on Linux does not: the program counts them as not converting on
# every system.
UNASSIGNED_SINGLES = {b"\x80", b"\xa0", b"\xfd", b"\xfe", b"\xff"}


def expected_text(raw):
    """The value the program must give for the bytes: each character (cut as the program cuts
    them) as Python's cp932 decodes it to one character, else U+FFFD."""
    text = ""
    for unit in cp932_units(raw):
        try:
            decoded = unit.decode("cp932")
        except UnicodeDecodeError:
            decoded = ""
        if len(decoded) != 1 or unit in UNASSIGNED_SINGLES:
            decoded = "\ufffd"
        text += decoded
    return text


def check_json_line(line, entries):
    """One JSON Lines record: its keys, in order, and what each must hold."""
    record = json.loads(line, object_pairs_hook=list)
    keys = [k for k, _ in record]
    want = ["path"] + (["path_bytes"] if "path_bytes" in keys else [])
    if entries:
        want += ["entry"] + (["entry_bytes"] if "entry_bytes" in keys else [])
    want += ["error", "fields"]
    if keys != want:
        fail("keys %s, want %s" % (keys, want))
    r = dict(record)
    if "path_bytes" in r:
        raw = bytes.fromhex(r["path_bytes"])
        if raw.decode("utf-8", "replace") != r["path"] or "\ufffd" not in r["path"]:
            fail("path %r does not match path_bytes %s" % (r["path"], r["path_bytes"]))
    if "entry_bytes" in r and "\ufffd" not in r["entry"]:
        fail("entry_bytes on an exact entry: %r" % r["entry"])
    fields = r["fields"]
    if r["error"] is not None:
        if not isinstance(r["error"], str) or fields != []:
            fail("an error record with fields: %s" % line)
    names = [k for k, _ in fields]
    if names != [k for k in KEYS if k in names]:
        fail("fields out of table order: %s" % names)
    for key, field in fields:
        fkeys = [k for k, _ in field]
        f = dict(field)
        if fkeys not in (["value", "source"], ["value", "value_bytes", "source"]):
            fail("field %s has keys %s" % (key, fkeys))
        if f["source"] not in SOURCES:
            fail("field %s has source %r" % (key, f["source"]))
        if "value_bytes" in f:
            raw = bytes.fromhex(f["value_bytes"])
            if raw.hex() != f["value_bytes"]:
                fail("value_bytes not lowercase hex: %s" % f["value_bytes"])
            decoded = expected_text(raw)
            if decoded != f["value"] or "\ufffd" not in decoded:
                fail("value %r does not match value_bytes %s" % (f["value"], f["value_bytes"]))
    return r


def json_table(out, entries):
    """JSON Lines as the rows a CSV of the same run holds."""
    rows = []
    # --bom is for spreadsheets; a JSON reader is handed what follows it.
    if out.startswith(b"\xef\xbb\xbf"):
        out = out[3:]
    for line in out.decode("utf-8").split("\n")[:-1]:
        r = check_json_line(line, entries)
        values = dict((k, dict(f)["value"]) for k, f in r["fields"])
        row = [r["path"]] + ([r["entry"] or ""] if entries else [])
        row += [r["error"] or ""] + [values.get(k, "") for k in KEYS]
        rows.append(row)
    return rows


def header_row(entries):
    return ["path"] + (["entry"] if entries else []) + ["error"] + KEYS


def csv_table(out, entries):
    text = out.decode("utf-8")
    if text.startswith("\ufeff"):
        text = text[1:]
    rows = list(csv.reader(io.StringIO(text, newline=""), strict=True))
    if not rows or rows[0] != header_row(entries):
        fail("CSV header row %s" % (rows[:1],))
    if text.replace("\r\n", "").count("\n") != sum(r.count("\n") for row in rows for r in row):
        fail("a CSV line ends in LF alone")
    for row in rows:
        if len(row) != len(rows[0]):
            fail("CSV row of %d cells: %s" % (len(row), row))
    return rows[1:]


def tsv_table(out, entries):
    def cell(text):
        result, i = "", 0
        while i < len(text):
            if text[i] == "\\":
                result += {"t": "\t", "n": "\n", "r": "\r", "\\": "\\"}[text[i + 1]]
                i += 2
            else:
                result += text[i]
                i += 1
        return result

    text = out.decode("utf-8")
    if text.startswith("\ufeff"):
        text = text[1:]
    lines = text.split("\n")
    if lines[-1] != "":
        fail("TSV output does not end in a line end")
    rows = [[cell(c) for c in line.split("\t")] for line in lines[:-1]]
    if not rows or rows[0] != header_row(entries):
        fail("TSV header row %s" % (rows[:1],))
    for row in rows:
        if len(row) != len(rows[0]):
            fail("TSV row of %d cells: %s" % (len(row), row))
    return rows[1:]


def windows_to_posix(out, fmt):
    """The Windows build joins a walk's names with "\\": read each path as if it were "/"."""
    lines = out.split(b"\n")
    fixed = []
    for line in lines:
        if fmt == "jsonl" and line.startswith(b'{"path": "'):
            end = line.index(b'", ', 10)
            line = line[:10] + line[10:end].replace(b"\\\\", b"/") + line[end:]
        elif fmt in ("csv", "tsv"):
            sep = b"," if fmt == "csv" else b"\t"
            first, found, rest = line.partition(sep)
            line = first.replace(b"\\\\" if fmt == "tsv" else b"\\", b"/") + found + rest
        fixed.append(line)
    return b"\n".join(fixed)


def run(command, args, cwd):
    stdin = subprocess.DEVNULL
    if args and args[-1].startswith("<"):
        stdin = open(os.path.join(cwd, args[-1][1:]), "rb")
        args = args[:-1]
    try:
        p = subprocess.run(command + args, cwd=cwd, stdin=stdin, capture_output=True,
                           timeout=TIMEOUT)
    finally:
        if stdin is not subprocess.DEVNULL:
            stdin.close()
    return p.returncode, p.stdout, p.stderr, args


def read_expected(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return b""


def main(argv):
    update = wine = archives = False
    while argv and argv[0].startswith("--"):
        flag = argv.pop(0)
        update |= flag == "--update"
        wine |= flag == "--wine"
        archives |= flag == "--archives"
    if not argv:
        print(__doc__)
        return 2
    # The cases run in a copy of data/, so a relative program name is made absolute first.
    command = [os.path.abspath(w) if os.sep in w or "/" in w else w for w in argv]
    cases_file = os.path.join(HERE, "cases-archives.txt" if archives else "cases.txt")
    expected_dir = os.path.join(HERE, "expected")
    work = tempfile.mkdtemp(prefix="vorahead-export-")
    passed = failed = 0
    try:
        data = os.path.join(work, "data")
        shutil.copytree(os.path.join(HERE, "data"), data, symlinks=True)
        if archives:
            # The fixtures without the script that made them, which would be one more record.
            shutil.copytree(os.path.join(HERE, "..", "data", "archives"),
                            os.path.join(data, "archives"), symlinks=True,
                            ignore=shutil.ignore_patterns("*.sh"))
            make_bad_name_zip(data)
        if not wine:
            make_posix_only(data)
        with open(cases_file, encoding="utf-8") as f:
            cases = [shlex.split(line) for line in f if line.strip() and not line.startswith("#")]
        for name, status, where, *args in cases:
            if (wine and where == "posix") or (not wine and where == "windows"):
                continue
            try:
                got, out, err, words = run(command, args, data)
                fmt, entries = options(words)
                if wine:
                    out = windows_to_posix(out, fmt)
                    err = err.replace(b"\\", b"/")
                out_file = os.path.join(expected_dir, name + ".out")
                err_file = os.path.join(expected_dir, name + ".err")
                if update:
                    for path, content in ((out_file, out), (err_file, err)):
                        if content:
                            with open(path, "wb") as f:
                                f.write(content)
                        elif os.path.exists(path):
                            os.remove(path)
                if got != int(status):
                    fail("status %d, want %s" % (got, status))
                if out != read_expected(out_file):
                    fail("standard output differs from %s:\n%s" % (out_file, out.decode(errors="replace")))
                if err != read_expected(err_file):
                    fail("standard error differs from %s:\n%s" % (err_file, err.decode(errors="replace")))
                if got != 2 and "--help" not in words and "--version" not in words:
                    if fmt == "jsonl":
                        json_table(out, entries)
                    else:
                        table = (csv_table if fmt == "csv" else tsv_table)(out, entries)
                        as_json = args[:-1] + ["-f", "jsonl", args[-1]] if args[-1].startswith(
                            "<") else args + ["-f", "jsonl"]
                        _, json_out, _, _ = run(command, as_json, data)
                        if wine:
                            json_out = windows_to_posix(json_out, "jsonl")
                        if table != json_table(json_out, entries):
                            fail("the %s table differs from the JSON Lines one" % fmt)
                passed += 1
            except (AssertionError, ValueError, KeyError, UnicodeDecodeError,
                    subprocess.TimeoutExpired) as e:
                failed += 1
                print("FAIL %s: %s" % (name, e))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("%d passed, %d failed" % (passed, failed))
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
