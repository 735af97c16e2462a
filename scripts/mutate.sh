#!/usr/bin/env bash
# A small mutation check over the engine and the window commands: each mutation below changes one
# piece of code the way a slip would, the affected targets are rebuilt and their tests run; a
# mutation the tests do not notice is reported as a survivor. Every file is put back afterwards,
# also when the script is stopped. Builds into BUILD_DIR (default build).
#
#   scripts/mutate.sh              # all mutations
#   MUTATIONS="3 5" scripts/mutate.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${BUILD_DIR:-$root/build}"
[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -G Ninja >/dev/null
exec python3 - "$root" "$build" <<'EOF'
import os, subprocess, sys

root, build = sys.argv[1], sys.argv[2]
jobs = os.environ.get("JOBS", "8")

# (file, the text as it stands, what a slip makes of it, targets to build, tests to run: ctest -R)
MUTATIONS = [
    ("src/engine/ranges.cpp", "row <= std::prev(it)->last", "row < std::prev(it)->last",
     "tests_engine", "^(RowRange|Ranges|Run)"),
    ("src/engine/lineio.cpp", "33 - __builtin_clz(crs | 1)", "32 - __builtin_clz(crs | 1)",
     "tests_engine lines_fuzz run_fuzz", "^(LineReader|Run|lines_fuzz|run_fuzz)"),
    ("src/engine/replace.cpp", "if (at >= next && (m_exact", "if (at + 1 >= next && (m_exact",
     "tests_engine pairs_fuzz", "^(Replace|Pair|pairs_fuzz)"),
    ("src/engine/columns.cpp", "            if (start != kNoOffset && start < n)",
     "            if (start != kNoOffset && start <= n)", "tests_engine columns_fuzz",
     "^(Column|Insert|columns_fuzz)"),
    ("src/text/number.cpp", "if (frac > 0.5 || (frac == 0.5 && (whole & 1)))",
     "if (frac > 0.5 || (frac == 0.5 && !(whole & 1)))", "tests_text tests_engine", "^(RoundHalfEven|Calc)"),
    ("src/taskdef/tasksettings.cpp", "if (c == '/' || c == '\\0')", "if (c == '/')", "tests_taskdef",
     "^SafeFileName"),
    ("src/engine/datafolder.cpp", "!xdg.empty() && xdg.front() == '/'", "!xdg.empty()", "tests_engine",
     "^DataFolder"),
    ("src/app/commandwiring.cpp", "a.mnuXCap->setEnabled(txt->textCursor().hasSelection());",
     "a.mnuXCap->setEnabled(true);", "gui_app_frmbook_test", "^gui_app_frmbook"),
    ("src/app/runtaskcommand.cpp", "options.unixLines = m_book.options().value().unixLines;",
     "options.unixLines = false;", "gui_app_runtask_test", "^gui_app_runtask"),
    ("src/app/layout.h", "kMinWindowWidth = 3500;", "kMinWindowWidth = 3000;",
     "gui_app_frmbook_test gui_app_layout_test", "^gui_app_(frmbook|layout)"),
    ("src/workspace/ui/tasktreeview.cpp",
     "    if (!(QGuiApplication::mouseButtons() & Qt::LeftButton))\n        emit nodeClicked(n);",
     "    (void)n;", "gui_app_frmbook_test", "^gui_app_frmbook"),
    ("src/engine/replace.cpp", "pair.sameLength = pair.replacement.size() == finds[k]->size();",
     "pair.sameLength = false;", "tests_engine pairs_fuzz", "^(Replace|Pair|pairs_fuzz)"),
]

wanted = [int(n) for n in os.environ.get("MUTATIONS", "").split()] or range(1, len(MUTATIONS) + 1)
survivors = 0
for n in wanted:
    path, old, new, targets, tests = MUTATIONS[n - 1]
    full = os.path.join(root, path)
    original = open(full).read()
    if old not in original:
        sys.exit(f"mutation {n}: the text is no longer in {path}; update the table")
    try:
        open(full, "w").write(original.replace(old, new, 1))
        built = subprocess.run(["cmake", "--build", build, "--parallel", jobs, "--target", *targets.split()],
                               capture_output=True).returncode == 0
        if not built:
            verdict = "caught (does not build)"
        else:
            run = subprocess.run(["ctest", "--parallel", jobs, "--timeout", "300", "-R", tests],
                                 cwd=build, capture_output=True, text=True)
            if run.returncode == 0:
                verdict = "SURVIVED"
                survivors += 1
            else:
                # The names under "The following tests FAILED:", given as "  12 - Name (Failed)".
                listed = run.stdout.split("The following tests FAILED:")[-1].splitlines()
                failed = [l.split(" - ", 1)[1].rsplit(" (", 1)[0] for l in listed if " - " in l]
                verdict = "caught by " + (", ".join(failed[:3]) or "a failing test")
    finally:
        open(full, "w").write(original)
    print(f"mutation {n:2} {path:34} {verdict}", flush=True)

# The last build had a mutation in it: build the code as it stands again.
subprocess.run(["cmake", "--build", build, "--parallel", jobs], capture_output=True)
print(f"mutate: {survivors} survived")
EOF
