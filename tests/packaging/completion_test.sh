#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# bash completion of quillmere-run: its options, file names after the options that take a file,
# and task names from the data folder that the line, the environment or the default gives.
#   completion_test.sh SOURCE_DIR QUILLMERE_RUN
set -uo pipefail
source_dir=$1 runner=$2
# shellcheck source=/dev/null
source "$source_dir/packaging/quillmere-run.bash"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0 checks=0

# Completes the last word of the line given as words; prints the offers sorted, one line.
offers() {
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMPREPLY=()
  _quillmere_run
  printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd ' '
}
expect() {
  local want=$1 got
  shift
  got=$(offers "$@")
  checks=$((checks + 1))
  if [ "$got" != "$want" ]; then
    echo "FAIL: completing [$*] offered [$got], expected [$want]"
    failures=$((failures + 1))
  fi
}

mkdir -p "$work/data/task" "$work/xdg/quillmere/task" "$work/home/.local/share/quillmere/task" "$work/data/sub"
touch "$work/data/task/My Batch Task.ttp" "$work/data/task/sums.ttp" "$work/data/task/sums.edt" \
      "$work/data/task/-dash.ttp" "$work/data/task/list only.edt" "$work/data/task/notes.txt" \
      "$work/xdg/quillmere/task/from xdg.ttp" "$work/home/.local/share/quillmere/task/home.ttp" \
      "$work/data/a.tsk" "$work/data/b.txt"
unset QUILLMERE_DATA_FOLDER XDG_DATA_HOME
HOME=$work/home

# Options, and every option of --help is offered.
expect "--data-folder" quillmere-run --da
expect "--settings" quillmere-run t --se
# (An option whose value follows "=" is offered with the "=".)
from_help=$("$runner" --help | grep -o -- '--[a-z][a-z-]*' | LC_ALL=C sort -u | paste -sd ' ')
offered=$(offers quillmere-run -- | tr -d '=')
checks=$((checks + 1))
if [ "$offered" != "$from_help" ]; then
  echo "FAIL: the options offered [$offered] are not those of --help [$from_help]"
  failures=$((failures + 1))
fi
expect "--shard=" quillmere-run --sh
expect "" quillmere-run --shard ""

# Task names: from --data-folder (both forms), QUILLMERE_DATA_FOLDER, XDG_DATA_HOME, the default.
expect '-dash My\ Batch\ Task sums' quillmere-run --data-folder "$work/data" ""
expect 'My\ Batch\ Task' quillmere-run --data-folder="$work/data" --unix-lines M
expect 'My\ Batch\ Task' quillmere-run --data-folder "$work/data" 'My\ B'
expect "" quillmere-run --data-folder "$work/data" x
expect '-dash' quillmere-run --data-folder "$work/data" -- -
QUILLMERE_DATA_FOLDER=$work/data expect "sums" quillmere-run s
XDG_DATA_HOME=$work/xdg expect 'from\ xdg' quillmere-run ""
# A relative XDG_DATA_HOME is ignored.
XDG_DATA_HOME=xdg expect "home" quillmere-run ""
expect "home" quillmere-run ""

# Files after the options that take one: only their own kind, and folders.
expect "$work/data/task/-dash.ttp $work/data/task/My Batch Task.ttp $work/data/task/sums.ttp" quillmere-run --settings "$work/data/task/"
expect "$work/data/task/list only.edt $work/data/task/sums.edt" quillmere-run --files "$work/data/task/"
expect "$work/data/a.tsk $work/data/sub $work/data/task" quillmere-run --list "$work/data/"
expect "$work/data/sub $work/data/task" quillmere-run --data-folder "$work/data/"
expect "" quillmere-run --version ""

echo "$((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
