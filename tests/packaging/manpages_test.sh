#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The manual pages: each documents every option the programs' --help lists, and the pages the
# build made render without a warning.
#   manpages_test.sh SOURCE_DIR QUILLMERE_RUN BUILD_DIR
set -uo pipefail
source_dir=$1 runner=$2 build_dir=$3
failures=0 checks=0
check() {
  checks=$((checks + 1))
  if ! eval "$1"; then
    echo "FAIL: $2"
    failures=$((failures + 1))
  fi
}

page=$source_dir/docs/quillmere-run.1.scd
# The options as --help shows them: "-V", "--data-folder", after a blank, "[", "|" or ",".
options=$("$runner" --help | grep -oE -- '(^|[][ ,|])--?[a-zA-Z][a-z-]*' | sed 's/^[][ ,|]*//' | sort -u)
check '[ -n "$options" ]' "quillmere-run --help lists no option"
for option in $options; do
  check 'grep -qF -- "*$option*" "$page"' "quillmere-run(1) does not document $option"
done
for status in 0 1 2; do
  check 'grep -qx -- "\*$status\*" "$page"' "quillmere-run(1) does not document exit status $status"
done
for variable in QUILLMERE_DATA_FOLDER XDG_DATA_HOME; do
  for name in quillmere quillmere-run; do
    check 'grep -qF -- "*$variable*" "$source_dir/docs/$name.1.scd"' "$name(1) does not document $variable"
  done
done

render() {
  if command -v man >/dev/null 2>&1; then
    MANWIDTH=80 man --warnings -l "$1" 2>&1 >/dev/null
  elif command -v groff >/dev/null 2>&1; then
    zcat "$1" | groff -man -Tutf8 -ww -z 2>&1
  fi
}
for built in "$build_dir"/man/*.1.gz; do
  [ -f "$built" ] || continue
  check '[ -z "$(render "$built")" ]' "$(basename "$built") renders with warnings: $(render "$built")"
done

echo "$((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
