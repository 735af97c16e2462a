#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in their own build folder and runs each one briefly.
# Fails on a crash, a hang or a leak. FUZZ_SECONDS sets the time per target (default 20).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${FUZZ_SECONDS:-20}"

if ! command -v clang++ >/dev/null 2>&1; then
  QUILLMERE_WITH_CLANG=1 "$root/scripts/deps.sh"
fi

generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DQUILLMERE_FUZZ=ON -DQUILLMERE_BUILD_GUI=OFF -DQUILLMERE_BUILD_TESTS=OFF >/dev/null
targets=()
for src in "$root"/tests/fuzz/*_fuzz.cpp; do
  targets+=("$(basename "$src" .cpp)")
done
cmake --build "$build" --parallel "$(nproc)" --target "${targets[@]}"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for t in "${targets[@]}"; do
  work="$build/fuzz-run/$t"
  rm -rf "$work"
  mkdir -p "$work/corpus"
  seeds="$root/tests/fuzz/seeds/$t"
  [ -d "$seeds" ] && cp "$seeds"/* "$work/corpus/" 2>/dev/null || true
  echo "fuzz: $t for ${seconds}s"
  # -timeout: one input taking longer than 10 s counts as a hang; crashes leave their input here.
  (cd "$work" && "$build/tests/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
     -print_final_stats=1 corpus) >"$work/log.txt" 2>&1 || {
    echo "fuzz: $t failed; see $work/log.txt" >&2
    tail -n 40 "$work/log.txt" >&2
    exit 1
  }
  grep -E '^stat::number_of_executed_units' "$work/log.txt" || true
done
echo "fuzz: all targets ran clean"
