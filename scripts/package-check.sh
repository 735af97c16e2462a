#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the .deb from a Release build of the two programs, checks it with lintian, installs it on
# this machine, tries the installed programs and checks that the help document, desktop entry,
# icon, MIME type, metainfo, manual pages and completion are where the programs and the desktop
# look for them; then removes the package again. Needs root (or sudo) for the install.
#   PACKAGE_BUILD_DIR  the build folder (default: build-package)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${PACKAGE_BUILD_DIR:-$root/build-package}
QUILLMERE_WITH_PACKAGING=1 "$root/scripts/deps.sh"

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
fail() { echo "package-check: $*" >&2; exit 1; }
step() { echo "package-check: $*"; }

if dpkg-query -W -f='${Status}' quillmere 2>/dev/null | grep -q 'install ok installed'; then
  fail "a quillmere package is installed already; remove it first (dpkg -r quillmere)"
fi

# --- build and package ---------------------------------------------------------------------------
# Debian's hardening flags, as a package build would use them.
export CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
export LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
step "Release build in $build"
cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
  -DQUILLMERE_BUILD_TESTS=OFF -DQUILLMERE_BUILD_BENCH=OFF >/dev/null
log=$build/package-check.log
if ! cmake --build "$build" --parallel "$(nproc)" >"$log" 2>&1; then
  tail -n 40 "$log" >&2
  fail "the build failed; see $log"
fi
rm -f "$build"/quillmere_*.deb
(cd "$build" && cpack -G DEB >>"$log" 2>&1) || { tail -n 20 "$log" >&2; fail "cpack failed"; }
deb=$(ls "$build"/quillmere_*.deb)
step "built $(basename "$deb")"
dpkg-deb --field "$deb" Depends Recommends

step "lintian"
# Root is the normal case in CI; lintian only warns about it.
status=0
report=$(lintian --fail-on error "$deb" 2>&1) || status=$?
printf '%s\n' "$report" | grep -v '^running with root privileges' || true
[ $status -eq 0 ] || fail "lintian reports errors"
desktop-file-validate "$root/packaging/org.quillmere.Quillmere.desktop"
appstreamcli validate --no-net "$root/packaging/org.quillmere.Quillmere.metainfo.xml" >/dev/null

# --- install, try, remove ------------------------------------------------------------------------
work=$(mktemp -d)
remove() {
  "${as_root[@]}" dpkg -r quillmere >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap remove EXIT
step "installing"
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "$deb" >/dev/null

[ "$(command -v quillmere-run)" = /usr/bin/quillmere-run ] || fail "quillmere-run is not on the PATH"
[ "$(command -v quillmere)" = /usr/bin/quillmere ] || fail "quillmere is not on the PATH"

step "the installed quillmere-run on a small task"
mkdir -p "$work/data/task" "$work/in"
printf 'abc\r\nbanana\r\n' >"$work/in/a.txt"
# A Find and Replace task (31 lines): every "a" becomes "A".
printf '%s\r\n' 1 '' '' 0 4 0 Left No No '' a A '' '' '' '' '' '' 0 '' '' '' '' '' '' 0 '' '' \
  'divided file(*).txt' 00001 99999 >"$work/data/task/up.ttp"
printf '%s\r\n' "$work/in/a.txt" >"$work/data/task/up.edt"
out=$(quillmere-run --data-folder "$work/data" up)
# A report line for the file, then the closing line.
[ "$(printf '%s\n' "$out" | tail -n 1)" = "Vell down!" ] || fail "quillmere-run printed: $out"
case $out in *'a.txt.modify" (13 bytes'*) ;; *) fail "the report names no result: $out" ;; esac
[ "$(cat "$work/in/a.txt.modify")" = "$(printf 'Abc\r\nbAnAnA\r')" ] || fail "wrong result: $(od -c "$work/in/a.txt.modify")"
status=0
quillmere-run --bogus 2>/dev/null || status=$?
[ $status -eq 2 ] || fail "a usage error exited with $status"

step "the installed quillmere under the offscreen platform"
QT_QPA_PLATFORM=offscreen quillmere --version | grep -qx "quillmere [0-9.]*" || fail "quillmere --version"
help=$(QT_QPA_PLATFORM=offscreen quillmere --help | sed -n 's/^Help document: //p')
[ "$help" = /usr/share/quillmere/help.html ] || fail "the installed program finds its help document at '$help'"
# The window itself: it must still be running when it is told to stop.
status=0
HOME="$work/home" XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=offscreen timeout 5 quillmere || status=$?
[ $status -eq 124 ] || fail "the window ended by itself with status $status"

step "desktop entry, icon, MIME type, metainfo"
entry=/usr/share/applications/org.quillmere.Quillmere.desktop
desktop-file-validate "$entry"
icon=$(sed -n 's/^Icon=//p' "$entry")
[ -f "/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no icon $icon in hicolor/scalable/apps"
exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
command -v "$exec_program" >/dev/null || fail "the entry's program $exec_program is not on the PATH"
grep -q '^application/x-quillmere-task=.*org.quillmere.Quillmere.desktop' /usr/share/applications/mimeinfo.cache \
  || fail "the desktop database does not offer the program for .tsk documents"
[ -f /usr/share/mime/application/x-quillmere-task.xml ] || fail "the MIME database does not know .tsk documents"
grep -q '\*\.tsk' /usr/share/mime/globs2 || fail "the MIME database has no *.tsk glob"
appstreamcli validate --no-net /usr/share/metainfo/org.quillmere.Quillmere.metainfo.xml >/dev/null

step "manual pages and completion"
for page in quillmere quillmere-run; do
  [ "$(man -w "$page")" = "/usr/share/man/man1/$page.1.gz" ] || fail "man does not find $page(1)"
  warnings=$(MANWIDTH=80 man --warnings -l "/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$page(1): $warnings"
done
completion=/usr/share/bash-completion/completions/quillmere-run
[ -f "$completion" ] || fail "no bash completion"
words=$(bash -c 'source "$1"; COMP_WORDS=(quillmere-run --data-folder "$2" ""); COMP_CWORD=3; _quillmere_run; echo "${COMPREPLY[*]}"' _ "$completion" "$work/data")
[ "$words" = up ] || fail "completion offered: $words"

step "removing"
"${as_root[@]}" dpkg -r quillmere >/dev/null
[ ! -e /usr/bin/quillmere ] && [ ! -e "$entry" ] || fail "files are left after removal"
trap - EXIT
rm -rf "$work"
step "the package builds, installs, works and is removed"
