#!/usr/bin/env bash
# Bad input, end to end: runs the built tool on hostile command lines, odd file names, random
# bytes, files that cannot be read and standard streams that cannot be written, and checks the
# exact output, that standard error holds nothing but the usage text, the exit status, and that
# no input file was changed (content or modification time).
#   run.sh TOOL [WORDS...]
# TOOL and WORDS form the command (for example "valgrind -q --error-exitcode=99 vorahead").
# Expected listings come from the end-to-end cases' expected files.
set -u
[ $# -ge 1 ] || { echo "usage: run.sh TOOL [WORDS...]"; exit 2; }
tool=("$@")
# The tool runs in another folder: a relative path to it must still name it there.
case "$1" in /*) ;; */*) tool[0]="$PWD/$1" ;; esac
here=$(cd "$(dirname "$0")" && pwd)
data="$here/../data"
expected="$here/../e2e/expected"
work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT
export LC_ALL=C

failed=0
fail() {
  echo "FAIL $*"
  failed=$((failed + 1))
}

usage="$work/usage"
cp "$expected/noargs.err" "$usage"

# run NAME STATUS EXPECTED_OUT EXPECTED_ERR ARG...: runs the tool in $work/in and compares
# standard output, standard error and the status. EXPECTED_OUT "-" skips the output check.
# With fd_limit set, the tool may hold no more than that many open descriptors.
fd_limit=
run() {
  local name=$1 want=$2 want_out=$3 want_err=$4
  shift 4
  (cd "$work/in" && { [ -z "$fd_limit" ] || ulimit -n "$fd_limit"; } &&
    "${tool[@]}" "$@" >"$work/out" 2>"$work/err" </dev/null)
  local got=$?
  [ "$got" = "$want" ] || fail "$name: status $got, want $want"
  if [ "$want_out" != - ] && ! cmp -s "$work/out" "$want_out"; then
    fail "$name: standard output differs"
    cmp "$work/out" "$want_out" | head -3
  fi
  if ! cmp -s "$work/err" "$want_err"; then
    fail "$name: standard error differs"
    head -c 2000 "$work/err"
  fi
}

# listing_of FIXTURE NAME: the fixture's expected listing under another name line.
listing_of() {
  printf '%s\n' "$2"
  tail -n +2 "$expected/$1.out"
}

# The inputs: copies of the fixtures, a folder, and files with awkward names.
mkdir -p "$work/in/dir.d"
cp -p "$data"/*.vor "$work/in/"
names=(
  "with space.vor"
  "-leading-dash.vor"
  "-"
  "--help"
  "star*and?query[1].vor"         # wildcard characters are not expanded by the tool
  $'tab\tand\nnew line.vor'
  $'\x8b\xc8\x96\xbc.vor'       # Shift-JIS: the Title label
  $'\x95\x5c\x8e\xa6.vor'       # a double-byte character whose second byte is a backslash
  "$(printf 'n%.0s' {1..251}).vor"  # 255 bytes, the longest name a folder entry may have
)
for name in "${names[@]}"; do cp -p "$data/mixed.vor" "$work/in/$name"; done
# 1 MiB of pseudo-random bytes, and 1 MiB of random bytes salted with pieces of header items
# (labels, colons, directives, quotes, blanks, line ends) and without Ctrl-Z, so that fields
# are found in the noise all through it (in the first, the stream soon ends at a Ctrl-Z). The
# same on every run, so that a failure can be repeated.
awk 'BEGIN { srand(20240601); for (i = 0; i < 1048576; i++) printf "%c", int(rand() * 256) }' \
  >"$work/in/random.vor"
awk 'function bytes(hex,  out, i) {
       out = ""
       for (i = 1; i < length(hex); i += 2) out = out sprintf("%c", code[substr(hex, i, 2)])
       return out
     }
     BEGIN {
       for (i = 0; i < 256; i++) code[sprintf("%02x", i)] = i
       n = split("8bc896bc8146 8dec8bc88146 8dec8bc8944e8146 83528381839383678146 " \
                 "8275828f8292828183 6f815b835783878393 8146 8140 0a 0d0a 20 09 3b 21 2a " \
                 "2a5469746c6520 2a67656e7265 2a436f6d6d656e74 2a452d4d61696c 22 27 3d 3a " \
                 "81 7f ff 5c", piece, " ")
       for (k = 1; k <= n; k++) piece[k] = bytes(piece[k])
       srand(19960401)
       for (size = 0; size < 1048576; ) {
         if (rand() < 0.5) {
           b = int(rand() * 255)  # never Ctrl-Z, which would end the stream
           printf "%c", b < 26 ? b : b + 1
           size++
         }
         else { p = piece[1 + int(rand() * n)]; printf "%s", p; size += length(p) }
       }
     }' | head -c 1048576 >"$work/in/salted.vor"
for f in random salted; do
  [ "$(wc -c <"$work/in/$f.vor")" = 1048576 ] || fail "$f input: not 1 MiB"
done

# What every input looks like before the tool runs: content, size and modification time.
snapshot() {
  (cd "$work/in" && find . -type f -print0 | sort -z | xargs -0 stat -c '%n %s %y' &&
    find . -type f -print0 | sort -z | xargs -0 cksum)
}
snapshot >"$work/before"
: >"$work/empty"

# 10,000 arguments: readable files, missing files, a folder and an empty file, in turn.
cycle=(plain.vor missing.vor mixed.vor dir.d empty.vor)
args=()
for ((i = 0; i < 2000; i++)); do args+=("${cycle[@]}"); done
for f in plain missing mixed dir empty; do cat "$expected/$f.out"; done >"$work/cycle.out"
block=$(cat "$work/cycle.out"; printf x)
block=${block%x}
for ((i = 0; i < 2000; i++)); do printf '%s' "$block"; done >"$work/many.out"
run "10000 arguments" 0 "$work/many.out" "$work/empty" "${args[@]}"
# One file is open at a time, and each is closed before the next is opened: with descriptors
# for two files besides the three streams (one of them for the address sanitizer's own use at
# the end), every file is still read. A tool run under another program (valgrind) shares the
# limit with it, which needs many descriptors of its own.
if [ ${#tool[@]} = 1 ]; then
  fd_limit=5
  run "10000 arguments, two descriptors to spare" 0 "$work/many.out" "$work/empty" "${args[@]}"
  fd_limit=
else
  echo "SKIP 10000 arguments, two descriptors to spare: the tool runs under ${tool[0]}"
fi

# Awkward names read like any other; a name one byte too long is a file that cannot be opened.
for name in "${names[@]}"; do
  listing_of mixed "$name" >"$work/want"
  run "name '$name'" 0 "$work/want" "$work/empty" "$name"
done
# Names that cannot be opened list their name line only.
ln -s nowhere.vor "$work/in/dangling.vor"
ln -s loop-b.vor "$work/in/loop-a.vor"
ln -s loop-a.vor "$work/in/loop-b.vor"
unopenable=(
  "$(printf 'n%.0s' {1..252}).vor"  # one byte too long
  ""                                # the empty name
  "mixed.vor/inside.vor"            # a file used as a folder
  dangling.vor
  loop-a.vor
)
for name in "${unopenable[@]}"; do
  printf '%s\n' "$name" >"$work/want"
  run "unopenable name '$name'" 0 "$work/want" "$work/empty" "$name"
done

# A file whose first read fails lists nothing, like an empty file, and the next file follows.
if [ -r /proc/self/mem ] && ! head -c 1 /proc/self/mem >/dev/null 2>&1; then
  { printf '/proc/self/mem\n'; cat "$expected/mixed.out"; } >"$work/want"
  run "read fails" 0 "$work/want" "$work/empty" /proc/self/mem mixed.vor
else
  echo "SKIP read fails: /proc/self/mem is missing or readable here"
fi
# Without read permission the file cannot be opened (not testable as root, who may read it).
if [ "$(id -u)" != 0 ]; then
  cp "$data/mixed.vor" "$work/locked.vor" && chmod 000 "$work/locked.vor"
  printf '%s\n' "$work/locked.vor" >"$work/want"
  run "no permission" 0 "$work/want" "$work/empty" "$work/locked.vor"
fi

# Random bytes: a name line, then only well-formed field lines, in field order, each field at
# most once, with no control byte and a value of at most 127 bytes.
printf '%s\n' \
  '              \x8b\xc8\x96\xbc : ' \
  '          \x83\x57\x83\x83\x83\x93\x83\x8b : ' \
  '              \x8d\xec\x8b\xc8 : ' \
  '              \x8d\xec\x8e\x8c : ' \
  '              \x95\xd2\x8b\xc8 : ' \
  '      \x83\x41\x81\x5b\x83\x65\x83\x42\x83\x58\x83\x67 : ' \
  '            \x8d\xec\x8b\xc8\x94\x4e : ' \
  '        \x83\x66\x81\x5b\x83\x5e\x90\xa7\x8d\xec : ' \
  '      \x83\x66\x81\x5b\x83\x5e\x8a\xae\x90\xac\x93\xfa : ' \
  '    \x83\x81\x81\x5b\x83\x8b\x83\x41\x83\x68\x83\x8c\x83\x58 : ' \
  '      \x83\x7a\x81\x5b\x83\x80\x83\x79\x81\x5b\x83\x57 : ' \
  '  \x83\x66\x81\x5b\x83\x5e\x83\x6f\x81\x5b\x83\x57\x83\x87\x83\x93 : ' \
  '\x82\x75\x82\x8f\x82\x92\x82\x81\x83\x6f\x81\x5b\x83\x57\x83\x87\x83\x93 : ' \
  '          \x8e\x67\x97\x70\x89\xb9\x8c\xb9 : ' \
  '              \x8b\xc8\x91\x7a : ' \
  '          \x83\x52\x83\x81\x83\x93\x83\x67 : ' |
  while IFS= read -r line; do printf "$line\n"; done >"$work/prefixes"
# well_formed NAME LISTING: the first line is the name; each bad line after it is reported.
well_formed() {
  awk -v name="$1" '
  NR == FNR { prefix[FNR] = $0; next }
  FNR == 1 { named = 1; if ($0 != name) { print "name line: " $0; bad = 1 } next }
  {
    found = 0
    for (i = last + 1; i <= 16 && !found; i++)
      if (substr($0, 1, length(prefix[i])) == prefix[i]) found = i
    if (!found) { print "line " FNR ": no field after field " last; bad = 1; next }
    last = found
    if (length($0) - length(prefix[found]) > 127) { print "line " FNR ": value too long"; bad = 1 }
    if ($0 ~ /[\001-\037]/) { print "line " FNR ": control byte"; bad = 1 }
  }
  END { if (!named) { print "no name line"; bad = 1 } exit bad }' "$work/prefixes" "$2"
}
for f in random salted; do
  run "$f bytes" 0 - "$work/empty" $f.vor
  well_formed $f.vor "$work/out" || fail "$f bytes: malformed listing"
  echo "$f bytes: $(($(wc -l <"$work/out") - 1)) field lines"
done

# Standard output that cannot be written: on a full device, or closed. The status is as ever,
# and standard error stays empty (the usage text only without arguments).
for target in full closed; do
  for case in listing usage; do
    if [ $case = listing ]; then set -- "${args[@]}"; want=0 err="$work/empty"
    else set --; want=1 err="$usage"; fi
    if [ $target = full ]; then
      (cd "$work/in" && "${tool[@]}" "$@" >/dev/full 2>"$work/err" </dev/null)
    else
      (cd "$work/in" && "${tool[@]}" "$@" >&- 2>"$work/err" </dev/null)
    fi
    got=$?
    [ "$got" = "$want" ] || fail "standard output $target, $case: status $got, want $want"
    cmp -s "$work/err" "$err" || fail "standard output $target, $case: standard error differs"
  done
done
# A reader that goes away early: the writes after it fail, the rest is listed into the void, and
# the status is still 0.
many=()
for ((i = 0; i < 20000; i++)); do many+=(mixed.vor); done
(cd "$work/in" && "${tool[@]}" "${many[@]}" 2>"$work/err" </dev/null | head -c 10 >/dev/null;
 exit "${PIPESTATUS[0]}")
got=$?
[ "$got" = 0 ] || fail "standard output a closed pipe: status $got, want 0"
cmp -s "$work/err" "$work/empty" || fail "standard output a closed pipe: standard error differs"
# Standard error that cannot be written does not change the status either.
(cd "$work/in" && "${tool[@]}" 2>/dev/full >"$work/out" </dev/null)
[ $? = 1 ] || fail "standard error full: status not 1"
(cd "$work/in" && "${tool[@]}" 2>&- >"$work/out" </dev/null)
[ $? = 1 ] || fail "standard error closed: status not 1"

snapshot >"$work/after"
if ! cmp -s "$work/before" "$work/after"; then
  fail "input files changed"
  diff "$work/before" "$work/after" | head -10
fi

if [ $failed = 0 ]; then echo "hardening: all passed"; else echo "hardening: $failed failed"; fi
[ $failed = 0 ]
