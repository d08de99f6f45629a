#!/bin/sh
# Renders man/vorahead.1 as a reader sees it, with groff, with man-db's man -l (when there) at
# several widths and with mandoc, and checks that the fields table and the example listing show
# what the tool prints, converted to UTF-8: every row, no blank line inside, and the full-width
# space U+3000 kept as it is.
#   render.sh TOOL
set -u
if [ $# != 1 ]; then echo "usage: render.sh TOOL"; exit 2; fi
here=$(cd "$(dirname "$0")" && pwd)
root="$here/../.."
tool=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
page="$root/man/vorahead.1"
export LC_ALL=C.UTF-8
work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL $*"; status=1; }
to_utf8() { iconv -c -f CP932 -t UTF-8; }

# The listing the example shows, as the tool prints it.
(cd "$root/examples" && "$tool" spring.vor) | to_utf8 >"$work/want.example"

# table ROWS: the table's rows as "INDEX KEY LABEL", from its heading to the blank line after it.
table() {
  awk '$1 == "Index" && $2 == "Key" && $3 == "Label" { inside = 1; next }
       inside && /^[[:space:]]*$/ { exit }
       inside && $1 != "" && $1 !~ /^[0-9]+$/ { next }  # the rule under the heading
       inside { print $1, $2, $3 }' "$1"
}
# example: the listing below the example command, without the page's indentation.
example() {
  awk '/\$ vorahead spring\.vor \|/ { indent = index($0, "$"); inside = 1; next }
       inside && /^[[:space:]]*$/ { exit }
       inside { print substr($0, indent) }' "$1"
}
# blank_in_table: the table's lines from its heading to its last row, the blank ones counted.
blank_in_table() {
  awk '$1 == "Index" && $2 == "Key" { inside = 1; next }
       inside && $1 == "15" { exit }
       inside && /^[[:space:]]*$/ { blank++ }
       END { print blank + 0 }' "$1"
}

check() {  # check NAME RENDERED
  table "$2" >"$work/rows"
  # Each row's key set to the key itself: the tool lists the field's label with the key as its
  # value, in field order, so a wrong index, key or label in the table shows.
  awk '{ printf "*%s \047%s\047\n", $2, $2 }' "$work/rows" >"$work/keys.vor"
  "$tool" "$work/keys.vor" | to_utf8 | awk 'NR > 1 { print NR - 2, $3, $1 }' >"$work/want.rows"
  if [ "$(wc -l <"$work/rows")" != 16 ] || ! cmp -s "$work/rows" "$work/want.rows"; then
    fail "$1: the fields table differs from the tool's fields"
    diff "$work/want.rows" "$work/rows"
  fi
  blanks=$(blank_in_table "$2")
  [ "$blanks" = 0 ] || fail "$1: $blanks blank lines inside the fields table"
  example "$2" >"$work/example"
  if ! cmp -s "$work/example" "$work/want.example"; then
    fail "$1: the example listing differs from the tool's"
    diff "$work/want.example" "$work/example"
  fi
}

# -P-cbou: plain characters, no escape sequences or overstriking for bold and underline.
groff -k -t -man -Tutf8 -P-cbou "$page" >"$work/groff" 2>&1
check groff "$work/groff"
mandoc -T utf8 "$page" | sed 's/.\x08//g' >"$work/mandoc"
check mandoc "$work/mandoc"
if command -v man >/dev/null 2>&1; then
  # man-db runs col when its output is no terminal, and col turns U+3000 into two spaces;
  # MAN_KEEP_FORMATTING leaves col out, as on a terminal. The widths move the table across
  # the places where groff's page length would end a page.
  for width in 60 80 100 132; do
    MAN_KEEP_FORMATTING=1 MANWIDTH=$width man -l "$page" 2>&1 | sed 's/\x1b\[[0-9;]*m//g' \
      >"$work/man$width"
    check "man -l, $width columns" "$work/man$width"
  done
fi
[ $status = 0 ] && echo "manual page: fields table and example listing as the tool prints them"
exit $status
