#!/usr/bin/env bash
# Makes the seed corpus of the archive fuzz target (fuzz/corpus_archive/): the archive reader's
# test fixtures, and the same members in the other formats and compressions libarchive reads
# here (no iso9660: an image is 370 KB at least). Needs Debian's libarchive-tools (bsdtar).
# The outputs are committed, beside found/ (inputs that once broke the target, kept as seeds).
set -euo pipefail
export LC_ALL=C.UTF-8 TZ=UTC
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/fuzz/corpus_archive"
fixtures="$root/tests/data/archives"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# found/ holds inputs that once broke the target; they stay.
mkdir -p "$out"
find "$out" -maxdepth 1 -type f -delete
for f in "$fixtures"/*; do
  [ -f "$f" ] && [ "${f##*.}" != sh ] && cp "$f" "$out/"
done

# Small members only, so that the seeds stay short.
mkdir -p "$work/src/folder"
cp "$fixtures/members/spring.vor" "$work/src/曲名.vor"
cp "$fixtures/members/second.vor" "$work/src/folder/second.vor"
cd "$work/src"
for format in ustar gnutar pax cpio newc odc; do
  bsdtar --format "$format" -cf "$out/members.$format" 曲名.vor folder
done
for filter in bzip2 xz lzma lzip lz4 zstd compress; do
  bsdtar --format pax "--$filter" -cf "$out/members.pax.$filter" 曲名.vor folder
done
for method in store deflate bzip2 lzma1 lzma2 ppmd; do
  bsdtar --format 7zip --options "7zip:compression=$method" -cf "$out/members.$method.7z" 曲名.vor folder
done
bsdtar --format zip --options zip:compression=store -cf "$out/stored.zip" 曲名.vor folder
echo "corpus made in $out"
