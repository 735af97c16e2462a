#!/usr/bin/env bash
# Builds the libFuzzer targets (tests/fuzz/*_fuzz.cpp) with clang in their own build folder and
# runs them side by side, each from its seeds and its kept corpus. Fails on a crash, a failed
# check, a hang or a leak, and shows where the input that did it was kept.
#
#   FUZZ_SECONDS    time per target (default 20)
#   FUZZ_JOBS       targets run at the same time (default: the number of processors)
#   FUZZ_TARGETS    the targets to run, by name (default: all)
#   FUZZ_KEEP=1     merge what the run found into tests/fuzz/corpus/TARGET, minimised
#   QUILLMERE_SIMD  passed through: the targets run on that CPU path
#
# A target's first line "// libFuzzer: FLAGS" gives its own flags (-max_len, -dict).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${FUZZ_SECONDS:-20}"
jobs="${FUZZ_JOBS:-$(nproc)}"
path="${QUILLMERE_SIMD:-auto}"

if ! command -v clang++ >/dev/null 2>&1; then
  QUILLMERE_WITH_CLANG=1 "$root/scripts/deps.sh"
fi

targets=()
if [ -n "${FUZZ_TARGETS:-}" ]; then
  read -r -a targets <<<"$FUZZ_TARGETS"
else
  for src in "$root"/tests/fuzz/*_fuzz.cpp; do
    targets+=("$(basename "$src" .cpp)")
  done
fi

generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DQUILLMERE_FUZZ=ON -DQUILLMERE_BUILD_GUI=OFF -DQUILLMERE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target "${targets[@]}" >"$build/build.log" 2>&1 || {
  tail -n 50 "$build/build.log" >&2
  exit 1
}

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export root build seconds path

# One target: its own folder of inputs (seeds, the kept corpus, and what this run finds), its log.
run_target() {
  local t=$1
  local work="$build/fuzz-run/$path/$t"
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/crashes"
  local src="$root/tests/fuzz"
  for dir in "$src/seeds/$t" "$src/corpus/$t"; do
    [ -d "$dir" ] && find "$dir" -maxdepth 1 -type f -exec cp {} "$work/corpus/" \;
  done
  local flags
  flags=$(sed -n '1s|^// libFuzzer:||p' "$src/$t.cpp" | sed "s|-dict=|-dict=$src/|g")
  # -timeout: one input taking longer than 10 s counts as a hang.
  # shellcheck disable=SC2086
  if (cd "$work" && "$build/tests/fuzz/$t" $flags -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$work/crashes/" -print_final_stats=1 corpus) >"$work/log.txt" 2>&1; then
    echo "ok"
  else
    echo "FAILED"
  fi >"$work/status"
  if [ "${FUZZ_KEEP:-0}" = 1 ] && [ "$(cat "$work/status")" = ok ]; then
    # The kept corpus becomes what adds coverage beyond the seeds, found by libFuzzer's merge
    # (by edges, not hit counts, which keeps it a few hundred small files).
    local merged="$work/merged"
    rm -rf "$merged" && mkdir -p "$merged"
    [ -d "$src/seeds/$t" ] && cp "$src/seeds/$t"/* "$merged/"
    # shellcheck disable=SC2086
    (cd "$work" && "$build/tests/fuzz/$t" $flags -use_counters=0 -merge=1 "$merged" corpus) >"$work/merge.txt" 2>&1
    [ -d "$src/seeds/$t" ] && for seed in "$src/seeds/$t"/*; do rm -f "$merged/$(basename "$seed")"; done
    rm -rf "$src/corpus/$t" && mkdir -p "$src/corpus/$t"
    find "$merged" -maxdepth 1 -type f -exec cp {} "$src/corpus/$t/" \;
  fi
}
export -f run_target

echo "fuzz: ${#targets[@]} targets, ${seconds}s each, $jobs at a time, CPU path $path"
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_target "$1"' _ {}

failed=0
for t in "${targets[@]}"; do
  work="$build/fuzz-run/$path/$t"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log.txt" | tail -n 1)
  status=$(cat "$work/status" 2>/dev/null || echo FAILED)
  printf 'fuzz: %-20s %-6s %12s executions\n' "$t" "$status" "${runs:-?}"
  if [ "$status" != ok ]; then
    failed=1
    echo "fuzz: $t failed; log $work/log.txt, inputs kept in $work/crashes/" >&2
    tail -n 40 "$work/log.txt" >&2
  fi
done
[ "$failed" = 0 ] || exit 1
echo "fuzz: all targets ran clean"
