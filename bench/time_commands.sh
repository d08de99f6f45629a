# shellcheck shell=bash
# Timing in rounds, for the benchmark scripts that source this file. On a shared machine whose
# speed drifts from minute to minute, all the runs of one command followed by all those of the
# next would put the drift into the ratios; in rounds each command meets every phase of it.
#
# Runs hyperfine inside a folder on "name command" pairs, in `rounds` rounds of `runs` runs each,
# each round after a warm-up run of each and in an order turned by one from the round before,
# and prints each name's median (s) over all the rounds' runs, a line "NAME SECONDS" each. Names
# have no spaces. SHELL is the shell hyperfine runs the commands in: bash, or none for plain
# commands, started as they are. `data` is a folder for its files; hyperfine's own output goes
# to standard error. Set HYPERFINE_ARGS to pass more options to hyperfine.
#   time_commands LABEL FOLDER SHELL NAME COMMAND [NAME COMMAND]...
# shellcheck disable=SC2154  # rounds, runs and data are the caller's
time_commands() {
  local label=$1 folder=$2 shell=$3
  shift 3
  local names=() commands=() times=$data/$label.times round k i json args name
  while [ $# -gt 0 ]; do
    names+=("$1")
    commands+=("$2")
    shift 2
  done
  : >"$times"
  for ((round = 0; round < rounds; round++)); do
    args=()
    for ((k = 0; k < ${#names[@]}; k++)); do
      i=$(((k + round) % ${#names[@]}))
      args+=(-n "${names[i]}" "${commands[i]}")
    done
    json=$data/$label.$round.json
    (cd "$folder" &&
      hyperfine --shell="$shell" --output=pipe --warmup 1 --runs "$runs" --style basic \
        ${HYPERFINE_ARGS:-} --export-json "$json" "${args[@]}" >&2)
    jq -r '.results[] | .command as $name | .times[] | "\($name) \(.)"' "$json" >>"$times"
  done
  for name in "${names[@]}"; do
    printf '%s %s\n' "$name" "$(awk -v n="$name" '$1 == n { print $2 }' "$times" | sort -g |
      awk '{ t[NR] = $1 } END { print (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2 }')"
  done
}

# The median of NAME in time_commands' output.
#   median NAME OUTPUT
median() { awk -v n="$1" '$1 == n { print $2 }' <<<"$2"; }
