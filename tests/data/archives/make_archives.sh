#!/usr/bin/env bash
# Makes the archive fixtures of the archive reader's tests, and the member files they hold
# (members/), from nothing but the bytes written here. The outputs are committed; run this again
# only to change them. Needs Debian's libarchive-tools (bsdtar), jlha-utils (jlha), zip and
# python3. Names that the archivers cannot write from this locale (Shift-JIS in LZH) are written
# as ASCII placeholders of the same length and then patched, with the header checksum redone.
set -euo pipefail
export LC_ALL=C.UTF-8 TZ=UTC
out=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

members="$out/members"
rm -rf "$members"
mkdir -p "$members"

# Member files: small Vora data files with a header, label lines in Shift-JIS.
python3 - "$members" <<'PY'
import sys
out = sys.argv[1]
title = "曲名".encode("cp932")
comment = "コメント".encode("cp932")
colon = b"\x81\x46"
def write(name, data):
    with open(f"{out}/{name}", "wb") as f:
        f.write(data)
write("spring.vor", b"; " + title + colon + b"Spring\r\n*Composer 'Vivaldi'\r\n")
write("second.vor", b"*Title 'Second'\n; " + comment + colon + "二番目".encode("cp932") + b"\n")
write("third.vor", b"*Title \"Third\"\n*MidiDevice 'SC-55'\n")
# Large and repetitive, so that the compressing formats really compress it (-lh5-, deflate).
body = b"".join(b"o4 c d e f g a b > c < %05d\n" % i for i in range(4000))
write("long.vor", b"; " + title + colon + b"Long\n" + body)
PY

# Every file and folder an archive takes gets this time. (The bytes still differ from run to run:
# bsdtar keeps change times, and zip -P a random salt.)
stamp() { find "$@" -exec touch -h -d '1996-04-01 12:00:00' {} +; }
stamp "$members"

# Source trees with the names the archives hold.
src="$work/src"
mkdir -p "$src"
cp "$members/spring.vor" "$src/曲名.vor"
cp "$members/second.vor" "$src/second.vor"
cp "$members/third.vor" "$src/café.vor"
cp "$members/long.vor" "$src/long.vor"

stamp "$src"

# zip, names in Shift-JIS without the UTF-8 flag.
(cd "$src" && bsdtar --format zip --options zip:hdrcharset=CP932 -cf "$out/sjis_name.zip" \
  曲名.vor second.vor)
# zip, UTF-8 names with the flag.
(cd "$src" && bsdtar --format zip -cf "$out/utf8_name.zip" 曲名.vor café.vor)
# zip with a folder member before the file in it.
mkdir -p "$work/dir/folder"
cp "$members/second.vor" "$work/dir/folder/second.vor"
stamp "$work/dir"
(cd "$work/dir" && bsdtar -n --format zip -cf "$out/with_directory.zip" folder folder/second.vor)
# tar.gz (pax names), with a folder, a symbolic link and a hard link, all skipped.
mkdir -p "$work/tree/folder"
cp "$members/spring.vor" "$work/tree/曲名.vor"
cp "$members/long.vor" "$work/tree/folder/long.vor"
ln -s 曲名.vor "$work/tree/link.vor"
ln "$work/tree/folder/long.vor" "$work/tree/folder/hard.vor"
stamp "$work/tree"
(cd "$work/tree" && bsdtar -n --options gzip:!timestamp -czf "$out/members.tar.gz" 曲名.vor folder folder/long.vor \
  folder/hard.vor link.vor)
# tar without pax headers: a raw UTF-8 name (GNU format) and a raw Shift-JIS name (ustar).
(cd "$src" && bsdtar --format gnutar -cf "$out/utf8_name.tar" 曲名.vor)
(cd "$src" && bsdtar --format ustar --options hdrcharset=CP932 -cf "$out/sjis_name.tar" 曲名.vor)
# 7z (names stored as UTF-16).
(cd "$src" && bsdtar --format 7zip -cf "$out/members.7z" 曲名.vor long.vor)
# An archive inside an archive: the inner zip is a plain member.
cp "$out/sjis_name.zip" "$work/inner.zip"
stamp "$work/inner.zip"
(cd "$work" && bsdtar --format zip -cf "$out/nested.zip" inner.zip -C "$src" second.vor)
# Truncated: cut in the middle of the second member's data.
(cd "$src" && bsdtar --format zip -cf "$work/whole.zip" second.vor long.vor)
head -c 1500 "$work/whole.zip" >"$out/truncated.zip"
# An encrypted member between two plain ones (zip -P encrypts what that command adds).
rm -f "$out/encrypted.zip"
(cd "$members" && zip -q -X "$out/encrypted.zip" spring.vor &&
  zip -q -X -P secret "$out/encrypted.zip" second.vor &&
  zip -q -X "$out/encrypted.zip" third.vor)
# A member in a compression libarchive does not read (method 6, implode), between two others:
# the method field of its local header (offset 8) and of its central directory entry (10).
rm -f "$work/method.zip"
(cd "$members" && zip -q -X -0 "$work/method.zip" spring.vor second.vor third.vor)
python3 - "$work/method.zip" "$out/unsupported_method.zip" <<'PY'
import struct, sys
d = bytearray(open(sys.argv[1], "rb").read())
local = d.find(b"PK\x03\x04", 1)      # the second member's local header
central = d.find(b"PK\x01\x02")
central = d.find(b"PK\x01\x02", central + 1)
assert struct.unpack_from("<H", d, local + 8)[0] == 0 and struct.unpack_from("<H", d, central + 10)[0] == 0
struct.pack_into("<H", d, local + 8, 6)
struct.pack_into("<H", d, central + 10, 6)
open(sys.argv[2], "wb").write(d)
PY
# A corrupt tar: the second member's header damaged, after a whole first member.
(cd "$members" && bsdtar --format ustar -cf "$work/two.tar" spring.vor second.vor)
python3 - "$work/two.tar" "$out/corrupt.tar" <<'PY'
import sys
d = bytearray(open(sys.argv[1], "rb").read())
d[1024:1024 + 100] = b"\xff" * 100          # the second header's name field
open(sys.argv[2], "wb").write(d)
PY
# A plain Vora data file that is called .zip.
cp "$members/spring.vor" "$out/plain_data.zip"

# LZH: a -lh5- member (level-1 header, Shift-JIS name) and a -lh0- member; and a level-0
# header whose Shift-JIS name has 0x5C as a trail byte.
cp "$members/long.vor" "$work/AAAA.vor"
cp "$members/spring.vor" "$work/small.vor"
cp "$members/third.vor" "$work/BB.vor"
stamp "$work/AAAA.vor" "$work/small.vor" "$work/BB.vor"
rm -f "$work"/*.lzh
(cd "$work" && jlha a1q AAAA.lzh AAAA.vor >/dev/null && jlha a1zq AAAA.lzh small.vor >/dev/null &&
  jlha a0zq BB.lzh BB.vor >/dev/null)
python3 - "$work" "$out" <<'PY'
import sys
work, out = sys.argv[1], sys.argv[2]
def patch(src, dst, old, new):
    d = bytearray(open(f"{work}/{src}", "rb").read())
    size, level, length = d[0], d[20], d[21]
    assert level in (0, 1) and d[22:22 + length].startswith(old), (src, bytes(d[22:22 + length]))
    assert len(old) == len(new)
    d[22:22 + len(old)] = new
    d[1] = sum(d[2:2 + size]) & 0xFF  # the header sum of levels 0 and 1
    open(f"{out}/{dst}", "wb").write(d)
patch("AAAA.lzh", "lh5_lh0.lzh", b"AAAA", "曲名".encode("cp932"))
patch("BB.lzh", "level0_backslash.lzh", b"BB", "表".encode("cp932"))
PY

echo "archives made in $out"
