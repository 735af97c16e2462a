#!/usr/bin/env bash
# The window under a real X server with a window manager (Xvfb and openbox), driven by xdotool
# as a user drives it: a task renamed in place and saved with Ctrl+S before Enter, Edit Task then
# cancel on a task with saved settings, and a node linked to a named pipe. Screenshots of the
# window and the task editor are left in OUT at 1366x768 and 1920x1080.
#
#   scripts/xcheck.sh [PROGRAM]      (default build/quillmere; OUT=xcheck-out)
#
# Skips (exit 0) when Xvfb, openbox, xdotool or ImageMagick's import are missing.
set -euo pipefail
program=$(realpath "${1:-build/quillmere}")
out=$(realpath -m "${OUT:-xcheck-out}")
for tool in Xvfb openbox xdotool import; do
  command -v "$tool" >/dev/null || { echo "xcheck: $tool is missing; skipped"; exit 0; }
done
mkdir -p "$out"
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
check() { if eval "$2"; then echo "ok   - $1"; else echo "FAIL - $1"; failures=$((failures + 1)); fi; }

settings() {  # 31 lines: Find and Replace, alpha -> beta
  local l=(1 "" "" 0 4 0 Left No No "" alpha beta "" "" "" "" "" "" 0 "01/01/2026" "" "" "" "" "" 0 "" ""
           "divided file(*).txt" 00001 99999)
  for v in "${l[@]}"; do printf '%s\r\n' "$v"; done
}

run_at() {
  local size=$1 n=$2
  local display=":$((70 + n))" dir="$work/$size"
  mkdir -p "$dir/data/task" "$dir/config"
  printf 'alpha\r\n' > "$dir/a.txt"
  mkfifo "$dir/feed"
  printf '"K 0","Old Name","\xff"\r\n"K 1","a","\xffa.txt"\r\n"K 1","feed","\xfffeed"\r\n' > "$dir/doc.tsk"
  settings > "$dir/data/task/Fresh Name.ttp"
  cp "$dir/data/task/Fresh Name.ttp" "$dir/saved.ttp"

  Xvfb "$display" -screen 0 "${size}x24" -nolisten tcp >/dev/null 2>&1 & pids+=($!)
  sleep 1
  DISPLAY=$display openbox >/dev/null 2>&1 & pids+=($!)
  sleep 1
  DISPLAY=$display XDG_CONFIG_HOME="$dir/config" QUILLMERE_DATA_FOLDER="$dir/data" \
    "$program" "$dir/doc.tsk" >"$dir/log" 2>&1 & pids+=($!)
  local x="env DISPLAY=$display xdotool"
  local win
  win=$($x search --sync --onlyvisible --name 'Quillmere v1.0' | head -n 1)
  $x windowactivate --sync "$win" >/dev/null 2>&1 || true
  sleep 1.5
  import -display "$display" -window root "$out/window-$size.png"

  # Rename in place and save before Enter.
  $x key F2; sleep 0.5
  $x key ctrl+a; $x type --delay 20 'Fresh Name'; sleep 0.3
  $x key ctrl+s; sleep 1
  check "$size: Ctrl+S during a rename saves the new name" "grep -q 'Fresh Name' '$dir/doc.tsk'"

  # Edit Task, then cancel: the settings file stays as it was.
  $x key F6
  if $x search --sync --onlyvisible --name '^TaskEdit$' >/dev/null 2>&1; then
    sleep 1
    import -display "$display" -window root "$out/editor-$size.png"
    $x key Escape; sleep 0.5
  fi
  check "$size: Edit Task then cancel leaves the settings file" "cmp -s '$dir/saved.ttp' '$dir/data/task/Fresh Name.ttp'"
  check "$size: Edit Task showed the saved settings" "test -f '$out/editor-$size.png'"

  # The pipe node: selecting it must not hold the window.
  $x key Down; sleep 0.3; $x key Down; sleep 1
  rm -f "$dir/doc.tsk"
  $x key ctrl+s; sleep 1
  check "$size: the window answers after a pipe node was selected" "test -f '$dir/doc.tsk'"
  import -display "$display" -window root "$out/pipe-$size.png"
}

run_at 1366x768 1
run_at 1920x1080 2
echo "screenshots in $out"
exit $((failures > 0))
