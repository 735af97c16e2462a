#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Takes the pictures in docs/pictures again: the window with a task document open and a file shown
# (window.png), and the task editor (task-editor.png). The program runs on a virtual X server with
# a window manager, on sample files made here, with preferences and data folder of its own, so
# nothing of the user's is read or changed. Installs what it needs (scripts/deps.sh).
#   BUILD_DIR   the build folder to take the program from (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
QUILLMERE_WITH_SCREENSHOTS=1 "$root/scripts/deps.sh"
BUILD_TARGETS=quillmere "$root/scripts/build.sh" >/dev/null
program=${BUILD_DIR:-$root/build}/quillmere
pictures=$root/docs/pictures
mkdir -p "$pictures"

# A fixed folder, so that the paths the pictures show stay the same from one run to the next.
work=/tmp/quillmere-pictures
if [ -e "$work" ]; then
  [ -O "$work" ] || { echo "screenshots: $work belongs to someone else" >&2; exit 1; }
  rm -rf "$work"
fi
mkdir -m 700 "$work"
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# --- sample files, a task document and a data folder ---------------------------------------------
docs=$work/Documents
mkdir -p "$docs" "$work/data/task" "$work/config" "$work/home"
printf 'item;price\r\nbread;2.10 EUR\r\nmilk;0.95 EUR\r\ncheese;4.80 EUR\r\napples;3.25 EUR\r\ncoffee;6.40 EUR\r\n' >"$docs/prices.txt"
printf 'item;stock\r\nbread;40\r\nmilk;120\r\ncheese;15\r\n' >"$docs/stock.txt"
printf 'January total;1200\r\n' >"$docs/january.txt"
printf 'February total;1350\r\n' >"$docs/february.txt"
# Records of parent key, text and link (remark, a 0xFF byte, path relative to the document).
{
  printf '"K 0","Prices in euro","\377"\r\n'
  printf '"K 1","prices.txt","\377prices.txt"\r\n'
  printf '"K 1","stock.txt","\377stock.txt"\r\n'
  printf '"K 0","Monthly reports","\377"\r\n'
  printf '"K 4","january.txt","\377january.txt"\r\n'
  printf '"K 4","february.txt","\377february.txt"\r\n'
} >"$docs/shop.tsk"

# --- a virtual screen with a window manager ------------------------------------------------------
display=
for n in $(seq 90 160); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=:$n; break; fi
done
[ -n "$display" ] || { echo "screenshots: no free X display" >&2; exit 1; }
Xvfb "$display" -screen 0 1024x680x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >"$work/wm.log" 2>&1 &
pids+=($!)
sleep 1

HOME=$work/home XDG_CONFIG_HOME=$work/config QUILLMERE_DATA_FOLDER=$work/data LC_ALL=C.UTF-8 \
  "$program" "$docs/shop.tsk" >"$work/program.log" 2>&1 &
pids+=($!)
window=$(timeout 20 xdotool search --sync --onlyvisible --name 'Quillmere v1.0')
window=${window%%$'\n'*}
xdotool windowactivate --sync "$window"
sleep 1

# Clicks at a place given relative to the window.
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; sleep 0.4; }
# The window with its frame as the window manager draws it. The help document shows the picture
# at the width it gives and the height that keeps the picture's proportions.
shoot() {
  sleep 0.6
  import -frame -window "$1" "$2"
  local name width height shown
  name=$(basename "$2")
  read -r width height < <(identify -format '%w %h\n' "$2")
  shown=$(sed -n "s|.*src=\"pictures/$name\".* width=\"\([0-9]*\)\".*|\1|p" "$root/docs/help.html")
  if [ -n "$shown" ]; then
    sed -i "s|\(src=\"pictures/$name\".* height=\"\)[0-9]*\"|\1$((height * shown / width))\"|" "$root/docs/help.html"
  fi
  echo "screenshots: $2 (${width}x$height)"
}

# --- the window with a file shown ------------------------------------------------------------------
# The tree's first task is selected; a key moves to its first file, which is shown.
xdotool key --window "$window" Down
shoot "$window" "$pictures/window.png"

# --- the task editor ---------------------------------------------------------------------------------
# A mouse press on the task offers Edit Task (F6). Places are in the window's own coordinates.
click "$window" 80 68
xdotool key F6
editor=$(timeout 20 xdotool search --sync --onlyvisible --name '^TaskEdit$')
editor=${editor%%$'\n'*}
# The Find and Replace page, chosen and filled in.
click "$editor" 249 23
click "$editor" 29 55
click "$editor" 224 111
xdotool type --delay 30 ' EUR'
click "$editor" 579 111
xdotool type --delay 30 ' €'
click "$editor" 224 139
xdotool type --delay 30 ';'
click "$editor" 579 139
xdotool type --delay 30 ': '
shoot "$editor" "$pictures/task-editor.png"
xdotool key Escape
