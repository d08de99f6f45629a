#!/usr/bin/env bash
# Compares the module of two git revisions on the same files, piece by piece in one program
# (bench/ab_pieces_main.cpp), where separate runs on a shared machine differ by more than the
# change measured.
#
#   bash bench/ab_pieces.sh REV_A REV_B [ROUNDS [PROCESSES]] FILE...
#
# REV_A and REV_B: anything git names a commit by (a hash, HEAD~1, a branch), or "." for the
# working tree. Each revision's header/*.cpp is built with g++ -O3 under its own names, with this
# checkout's bench/ab_pieces_wrap.cpp. Where the code lands moves the figures by a few per cent
# (from one process to the next too, as the system places it), so the program is linked twice,
# A's code first and B's first, and each is run PROCESSES times (default 4) of ROUNDS rounds
# (default 5); the figure is the median of every process's median B/A. Run it pinned to one
# processor (taskset -c N) for steadier figures. Exits 1 if the two store differently.
# A FILE may be a folder, such as the generator's many small files: then each file in it is
# read anew, as a tool reading many files reads them.
set -euo pipefail
shopt -s inherit_errexit

repo=$(cd "$(dirname "$0")/.." && pwd)
[ $# -ge 3 ] || { echo "usage: bash bench/ab_pieces.sh REV_A REV_B [ROUNDS] FILE..." >&2; exit 2; }
rev_a=$1
rev_b=$2
shift 2
rounds=5
processes=4
if [[ $1 =~ ^[0-9]+$ ]]; then
  rounds=$1
  shift
  if [[ $1 =~ ^[0-9]+$ ]]; then
    processes=$1
    shift
  fi
fi
[ $# -gt 0 ] || { echo "ab_pieces.sh: no file named" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The module's names that both builds define, renamed with the build's side.
api_names=(header_clear header_get_label header_get_key header_get_value header_read
  header_read_labels header_read_keys header_store_clear header_store_get_value header_store_read
  header_store_read_bytes header_feed_start header_feed header_feed_finish)

# tree SIDE REV: the revision's files in $work/SIDE.
tree() {
  mkdir -p "$work/$1"
  if [ "$2" = . ]; then
    (cd "$repo" && git ls-files --cached --others --exclude-standard -z | xargs -0 tar cf -) |
      tar xf - -C "$work/$1"
  else
    git -C "$repo" archive "$2" | tar xf - -C "$work/$1"
  fi
}

# build SIDE: the side's objects, under names of its own.
build() {
  local side=$1 names=$work/names_$1.h name source
  {
    echo "#define vorahead vorahead_$side"
    echo "#define AB_SIDE $side"
    for name in "${api_names[@]}"; do echo "#define $name ${name}_$side"; done
  } >"$names"
  for source in "$work/$side"/header/*.cpp "$repo/bench/ab_pieces_wrap.cpp"; do
    g++ -std=c++17 -O3 -DNDEBUG -I"$work/$side" -include "$names" -c "$source" \
      -o "$work/${side}_$(basename "$source" .cpp).o" &
  done
  wait
}

tree A "$rev_a"
tree B "$rev_b"
build A
build B
g++ -std=c++17 -O3 -DNDEBUG -I"$work/B" -c "$work/B/platform/hosted/file.cpp" -o "$work/file.o"
g++ -std=c++17 -O3 -o "$work/ab_first" "$repo/bench/ab_pieces_main.cpp" "$work"/A_*.o \
  "$work"/B_*.o "$work/file.o"
g++ -std=c++17 -O3 -o "$work/ba_first" "$repo/bench/ab_pieces_main.cpp" "$work"/B_*.o \
  "$work"/A_*.o "$work/file.o"

# name REV: the revision as given, and its commit.
name() {
  if [ "$1" = . ]; then
    echo "the working tree (on $(git -C "$repo" rev-parse --short HEAD))"
  else
    echo "$1 ($(git -C "$repo" rev-parse --short "$1"))"
  fi
}
echo "A: $(name "$rev_a")"
echo "B: $(name "$rev_b")"
status=0
for file in "$@"; do
  ratios=()
  for program in ab_first ba_first; do
    for _ in $(seq "$processes"); do
      line=$("$work/$program" "$file" "$rounds") || status=1
      echo "  $program: $line"
      ratios+=("$(sed -n 's/.*B\/A median \([0-9.]*\).*/\1/p' <<<"$line")")
    done
  done
  median=$(printf '%s\n' "${ratios[@]}" | sort -n | awk '{ r[NR] = $1 } END {
    print (NR % 2) ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2 }')
  echo "$file: B/A $median (median of ${#ratios[@]} processes)"
done
exit "$status"
