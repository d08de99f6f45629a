#!/usr/bin/env python3
"""Writes the committed fixtures of tests/export/data (run it again after changing one).

The files are Shift-JIS, as Vora data files are; this script is their readable source."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "data")
COLON = "：".encode("cp932")


def label(name, value):
    """A label line: the field's label, the full-width colon, the value (str or bytes)."""
    if isinstance(value, str):
        value = value.encode("cp932")
    return name.encode("cp932") + COLON + value + b"\r\n"


FILES = {
    # Both notations: label lines, key directives, a directive over a label line, the
    # repeated label line that leaves an empty value, Japanese text.
    "both.vor": label("曲名", "Overridden") + b"*Title 'Haru no Umi'\r\n"
    + label("ジャンル", "箏曲") + label("作曲", "宮城道雄") + b"*Artist \"Koto Ensemble\"\r\n"
    + label("編曲", "first") + label("編曲", "second")
    + label("　コメント", "全角　スペース　") + b"o4 l8 c d e *8 r\r\n",
    # Values that JSON must escape and CSV must quote.
    "escapes.vor": b"*Title 'He said \"hi\", then left'\r\n"
    + b"*Genre \"back\\slash\"\r\n" + b"*Comment 'a,b'\r\n"
    + b"*Artist \"It's\"\r\n",
    # Characters that do not convert: an unassigned pair (0x85 0x40) and a lead byte with no
    # trail after it at the value's end.
    "badvalue.vor": b"*Title 'ok \x85\x40 here'\r\n" + b"*Comment \"end\x81\"\r\n"
    + label("作曲", "正しい"),
    # A file called "-": a name like any other.
    "-": b"*Title 'dash'\r\n",
    # A folder to walk: entries sorted by their bytes (upper case first), a subfolder's files at
    # its place, files that --include='*.vor' leaves out.
    "tree/a.vor": b"*Title 'a'\r\n",
    "tree/B.VOR": b"*Title 'B'\r\n",
    "tree/sub/c.vor": b"*Title 'c'\r\n",
    "tree/sub/notes.txt": b"*Title 'notes'\r\n",
    "tree/sub/deeper/d.vor": label("曲名", "d"),
    "tree/z.txt": b"not a data file\r\n",
    # Names for --files0-from, NUL-separated, the last one without a NUL after it.
    "names0": b"escapes.vor\0missing.vor\0tree/sub\0-",
}

for name, data in FILES.items():
    path = os.path.join(DATA, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
