#!/usr/bin/env bash
# Times quillmere-run against the standard tool for the same job, side by side in one run, and
# prints for each pair the medians, their ratio and the peak memory of each side.
#
#   bench/run.sh            # builds a Release quillmere-run, generates the input, runs everything
#   RUNS=5 SIZE_MB=512 bench/run.sh
#   CORES=0 bench/run.sh    # without the runs on every core (2,000 small files and their floor,
#                           # 1 GB, 3,441 files)
#
# The input (a text of at least 256 MB with CR LF line ends, numbers and words, the same with LF
# line ends, texts of its size in Windows-1252 and GBK and the same in UTF-8, and 2,000 small files) is generated under
# bench/data, which git ignores, and kept for the next run (KEEP_DATA=0 removes it afterwards).
# Replace, calculation and columns run on each; on Windows-1252 and GBK they are also held to
# 1.5 times their time on the same text in UTF-8.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
runs=${RUNS:-3}
size_mb=${SIZE_MB:-256}
data=${BENCH_DATA:-$root/bench/data}
build=${BENCH_BUILD:-$root/build-release}

# --- tools ---------------------------------------------------------------------------------
if [ ! -x /usr/bin/time ]; then
  echo "installing GNU time (package time)" >&2
  if [ "$(id -u)" = 0 ]; then apt-get install -y time >/dev/null; else sudo apt-get install -y time >/dev/null; fi
fi
for tool in sed grep cut mawk split cat python3 cmake iconv; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing" >&2; exit 2; }
done

# --- a Release build of the runner -----------------------------------------------------------
generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
    -DQUILLMERE_BUILD_GUI=OFF -DQUILLMERE_BUILD_TESTS=OFF >/dev/null 2>&1
fi
if ! log=$(cmake --build "$build" --target quillmere-run smallfiles_floor --parallel "$(nproc)" 2>&1); then
  echo "$log" >&2; exit 2
fi
qm="$build/quillmere-run"
floor="$build/bench/smallfiles_floor"

# --- the input -------------------------------------------------------------------------------
mkdir -p "$data"
big="$data/big.txt"
want=$((size_mb * 1024 * 1024))
if [ ! -f "$big" ] || [ "$(stat -c %s "$big")" -lt "$want" ]; then
  echo "generating $size_mb MB of text in $big" >&2
  python3 - "$data/chunk.txt" <<'EOF'
import random, sys
random.seed(7)
words = ("alpha beta gamma delta lorem ipsum dolor sit amet quill mere batch file text "
         "number column row range merge divide replace filter xylophone yonder zebra").split()
out = []
size = 0
while size < 4 * 1024 * 1024:
    n = random.randint(0, 99999)
    parts = [str(n), random.choice(words), "%.2f" % (random.random() * 1000)]
    for _ in range(random.randint(3, 9)):
        parts.append(random.choice(words) if random.random() < 0.7 else str(random.randint(0, 9999)))
    line = " ".join(parts) + "\r\n"
    out.append(line)
    size += len(line)
open(sys.argv[1], "w", newline="").write("".join(out))
EOF
  : >"$big"
  while [ "$(stat -c %s "$big")" -lt "$want" ]; do cat "$data/chunk.txt" >>"$big"; done
  rm -f "$data/chunk.txt"
fi
# The same kind of text with LF line ends, and in Windows-1252 and GBK (words of those scripts
# among the ASCII ones), each as large as the first.
lf="$data/big-lf.txt"
if [ ! -f "$lf" ] || [ "$(stat -c %s "$lf")" -lt $((want * 9 / 10)) ]; then
  echo "generating $lf" >&2
  tr -d '\r' <"$big" >"$lf"
fi
for enc in cp1252 gbk; do
  f="$data/big-$enc.txt"
  if [ ! -f "$f" ] || [ "$(stat -c %s "$f")" -lt $((want * 9 / 10)) ]; then
    echo "generating $f" >&2
    python3 - "$data/chunk.txt" "$enc" <<'EOF'
import random, sys
random.seed(11)
words = ("alpha beta gamma delta lorem ipsum dolor sit amet quill mere batch file text "
         "number column row range merge divide replace filter xylophone yonder zebra").split()
own = {"cp1252": "café naïve Größe señor façade über déjà €uro crème Ærø".split(),
       "gbk": "中文 文件 数字 替换 合并 分割 列 行 范围 计算 文本 批处理".split()}[sys.argv[2]]
out = []
size = 0
while size < 4 * 1024 * 1024:
    parts = [str(random.randint(0, 99999)), random.choice(own), "%.2f" % (random.random() * 1000)]
    for _ in range(random.randint(3, 9)):
        r = random.random()
        parts.append(random.choice(own) if r < 0.35 else random.choice(words) if r < 0.75 else str(random.randint(0, 9999)))
    line = (" ".join(parts) + "\r\n").encode(sys.argv[2])
    out.append(line)
    size += len(line)
open(sys.argv[1], "wb").write(b"".join(out))
EOF
    : >"$f"
    while [ "$(stat -c %s "$f")" -lt "$want" ]; do cat "$data/chunk.txt" >>"$f"; done
    rm -f "$data/chunk.txt"
  fi
  # The same text in UTF-8, which the encoding's runs are held against.
  if [ ! -f "$data/big-$enc-utf8.txt" ] || [ "$data/big-$enc-utf8.txt" -ot "$f" ]; then
    iconv -f "$enc" -t UTF-8 "$f" >"$data/big-$enc-utf8.txt"
  fi
done

small="$data/small"
if [ ! -d "$small" ] || [ "$(ls "$small" | wc -l)" -lt 2000 ]; then
  echo "generating 2,000 small files in $small" >&2
  mkdir -p "$small"
  head -c 30000000 "$big" | split -l 200 -a 4 -d --additional-suffix=.txt - "$small/f"
  ls "$small" | sort | tail -n +2001 | sed "s|^|$small/|" | xargs -r rm -f
fi
lines=$(wc -l <"$big")
mid_a=$((lines / 4)); mid_b=$((lines / 2))

# --- task files ------------------------------------------------------------------------------
tasks="$data/task"
mkdir -p "$tasks"
fields=(rangeMode rowRanges columnRanges takeRangesOut pageCode decimalPlaces alignment
        nonNumericAlert crossBorderAlert calcSteps find1 replace1 find2 replace2 find3 replace3
        find4 replace4 insertFilterCode dateTimeText insertString insertFilePath filterReplacement
        filterPattern spareText divideMergeCode rowsPerFile columnsPerFile fileNameTemplate
        numberFrom numberTo)
# make_task NAME INPUT-LIST-FILE field=value...
make_task() {
  local name=$1 list=$2; shift 2
  declare -A v=([rangeMode]=1 [takeRangesOut]=0 [decimalPlaces]=0 [alignment]=Left
                [nonNumericAlert]=No [crossBorderAlert]=No [insertFilterCode]=0 [divideMergeCode]=0
                [fileNameTemplate]='divided file(*).txt' [numberFrom]=00001 [numberTo]=99999)
  local kv
  for kv in "$@"; do v[${kv%%=*}]=${kv#*=}; done
  : >"$tasks/$name.ttp"
  local f
  for f in "${fields[@]}"; do printf '%s\r\n' "${v[$f]:-}" >>"$tasks/$name.ttp"; done
  # The added line after the 31: the encoding the task reads its files in.
  [ -z "${v[encoding]:-}" ] || printf '%s\r\n' "${v[encoding]}" >>"$tasks/$name.ttp"
  cp "$list" "$tasks/$name.edt"
}
printf '%s\r\n' "$big" >"$data/big.edt"
printf '%s\r\n' "$lf" >"$data/lf.edt"
printf '%s\r\n' "$data/big-cp1252.txt" >"$data/cp1252.edt"
printf '%s\r\n' "$data/big-gbk.txt" >"$data/gbk.edt"
printf '%s\r\n' "$data/big-cp1252-utf8.txt" >"$data/cp1252-utf8.edt"
printf '%s\r\n' "$data/big-gbk-utf8.txt" >"$data/gbk-utf8.edt"
ls "$small"/*.txt | sort | sed 's/$/\r/' >"$data/small.edt"

make_task replace1 "$data/big.edt" pageCode=4 find1=lorem replace1=LOREM
make_task replace4 "$data/big.edt" pageCode=4 find1=lorem replace1=LOREM find2=alpha replace2=ALPHA \
  find3=zebra replace3=ZEBRA find4=dolor replace4=DOLOR
make_task regexdel "$data/big.edt" pageCode=5 insertFilterCode=5 'filterPattern=[0-9]+'
make_task regexout "$data/big.edt" pageCode=5 insertFilterCode=6 'filterPattern=[0-9]+'
make_task columns "$data/big.edt" rangeMode=2 takeRangesOut=1 columnRanges=5-20 pageCode=5 insertFilterCode=2 insertString=
make_task rows "$data/big.edt" rangeMode=2 takeRangesOut=1 "rowRanges=$mid_a-$mid_b" pageCode=4
make_task calc "$data/big.edt" pageCode=3 'calcSteps=+5,*2,' decimalPlaces=2
make_task divide "$data/big.edt" pageCode=6 divideMergeCode=1 rowsPerFile=100000 'fileNameTemplate=x*'
make_task merge "$data/small.edt" pageCode=6 divideMergeCode=5
# Replace, calculation and columns again on the LF file and on the Windows-1252 and GBK files.
for kind in lf cp1252 cp1252-utf8 gbk gbk-utf8; do
  enc=
  case $kind in cp1252) enc=Windows-1252;; gbk) enc=GBK;; esac
  make_task "replace1-$kind" "$data/$kind.edt" pageCode=4 find1=lorem replace1=LOREM "encoding=$enc"
  make_task "calc-$kind" "$data/$kind.edt" pageCode=3 'calcSteps=+5,*2,' decimalPlaces=2 "encoding=$enc"
  make_task "columns-$kind" "$data/$kind.edt" rangeMode=2 takeRangesOut=1 columnRanges=5-20 pageCode=5 \
    insertFilterCode=2 insertString= "encoding=$enc"
done

out="$data/out"
# measure COMMAND...: prints "seconds peak-kB" of one run. The time is taken around GNU time
# (its own %e has a resolution of 10 ms); dirty pages of the previous run are written out first
# so that no run pays for another's write-back.
measure() {
  local t="$data/time.txt" start end
  sync
  start=$EPOCHREALTIME
  /usr/bin/time -f '%M' -o "$t" "$@" >/dev/null 2>"$data/stderr.txt" || {
    echo "bench: failed: $*" >&2; cat "$data/stderr.txt" >&2; exit 1; }
  end=$EPOCHREALTIME
  awk -v s="$start" -v e="$end" -v m="$(tail -1 "$t")" 'BEGIN { printf "%.4f %s\n", e - s, m }'
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# pair NAME TARGET KIND "OUR COMMAND" "THEIR COMMAND"   (commands run through bash -c)
# KIND: faster (ratio theirs/ours >= TARGET) or cat (ours <= TARGET x cat)
# $pair_clean, when set, also runs before each side (the every-core pairs clear their part folders).
results=()
pair_clean=:
pair() {
  local name=$1 target=$2 ours=$3 theirs=$4
  local ot=() om=() tt=() tm=() i r
  for ((i = 0; i < runs; i++)); do
    rm -rf "$out" "$data/big" "$data/outcome" "$data"/*.modify; mkdir -p "$out"; $pair_clean
    r=$(measure bash -c "$theirs"); tt+=("${r% *}"); tm+=("${r#* }")
    rm -rf "$out" "$data/big" "$data/outcome" "$data"/*.modify; mkdir -p "$out"; $pair_clean
    r=$(measure bash -c "$ours"); ot+=("${r% *}"); om+=("${r#* }")
  done
  local o t omax tmax
  o=$(printf '%s\n' "${ot[@]}" | median); t=$(printf '%s\n' "${tt[@]}" | median)
  omax=$(printf '%s\n' "${om[@]}" | sort -n | tail -1); tmax=$(printf '%s\n' "${tm[@]}" | sort -n | tail -1)
  results+=("$name|$o|$t|$omax|$tmax|$target")
  awk -v n="$name" -v o="$o" -v t="$t" -v om="$omax" -v tm="$tmax" 'BEGIN {
    printf "%-44s ours %7.3fs %6.1f MB   theirs %7.3fs %6.1f MB   ratio %6.2fx\n", n, o, om / 1024, t, tm / 1024, t / o }' >&2
}

run_task() { echo "\"$qm\" --data-folder \"$data\" $1"; }

cat "$big" >/dev/null # warm the page cache
catcopy="cat \"$big\" > \"$out/copy.txt\""
echo "input: $(($(stat -c %s "$big") / 1048576)) MB, $lines lines; $runs runs each; medians" >&2
pair "cat copy (reference)" 0 "$catcopy" "$catcopy"
pair "literal replace vs sed" 3 "$(run_task replace1)" "sed 's/lorem/LOREM/g' \"$big\" > \"$out/o\""
pair "four pairs vs sed" 3 "$(run_task replace4)" \
  "sed -e 's/lorem/LOREM/g' -e 's/alpha/ALPHA/g' -e 's/zebra/ZEBRA/g' -e 's/dolor/DOLOR/g' \"$big\" > \"$out/o\""
pair "regex delete vs sed -E" 5 "$(run_task regexdel)" "sed -E 's/[0-9]+//g' \"$big\" > \"$out/o\""
pair "regex output vs grep -oE" 5 "$(run_task regexout)" "grep -oE '[0-9]+' \"$big\" > \"$out/o\""
pair "columns vs cut -c" 2 "$(run_task columns)" "cut -c 5-20 \"$big\" > \"$out/o\""
pair "selected rows vs sed -n" 1 "$(run_task rows)" "sed -n '${mid_a},${mid_b}p' \"$big\" > \"$out/o\""
pair "calculation vs mawk" 3 "$(run_task calc)" \
  "mawk '{ printf \"%.2f\\r\\n\", (\$1 + 5) * 2 }' \"$big\" > \"$out/o\""
pair "divide by rows vs split -l" 1 "$(run_task divide)" \
  "cd \"$out\" && split -l 100000 \"$big\" x"
pair "merge 2000 files vs cat" 1 "$(run_task merge)" "cat \"$small\"/*.txt > \"$out/o\""
# The run's record (checksums of every input and result, taken as they stream) against the same
# run leaving none: at most 10 % more.
# These runs take 20-60 ms, and the record a few of them: a median of three moves by as much as
# the record costs, so they take at least nine runs each.
runs_asked=$runs
[ "$runs" -ge 9 ] || runs=9
pair "literal replace, recorded vs not" 0.91 "$(run_task replace1)" "$(run_task "--no-record replace1")"
pair "calculation, recorded vs not" 0.91 "$(run_task calc)" "$(run_task "--no-record calc")"
pair "merge 2000 files, recorded vs not" 0.91 "$(run_task merge)" "$(run_task "--no-record merge")"
runs=$runs_asked
for kind in lf cp1252-utf8 cp1252 gbk-utf8 gbk; do
  f="$data/big-$kind.txt"; eol='\r\n'; label=$kind
  case $kind in
    lf) eol='\n'; label=LF;; cp1252) label=Windows-1252;; gbk) label=GBK;;
    cp1252-utf8) label="Windows-1252 text in UTF-8";; gbk-utf8) label="GBK text in UTF-8";;
  esac
  pair "literal replace, $label vs sed" 3 "$(run_task "replace1-$kind")" "sed 's/lorem/LOREM/g' \"$f\" > \"$out/o\""
  pair "calculation, $label vs mawk" 3 "$(run_task "calc-$kind")" \
    "mawk '{ printf \"%.2f$eol\", (\$1 + 5) * 2 }' \"$f\" > \"$out/o\""
  pair "columns, $label vs cut -c" 2 "$(run_task "columns-$kind")" "cut -c 5-20 \"$f\" > \"$out/o\""
done

# --- every core: the pool against one file after another and the usual tools -----------------
# CORES=0 leaves this part out. Each line: the median seconds and the peak memory of each side.
if [ "${CORES:-1}" = 1 ]; then
  if ! command -v gawk >/dev/null; then
    echo "installing gawk" >&2
    if [ "$(id -u)" = 0 ]; then apt-get install -y gawk >/dev/null; else sudo apt-get install -y gawk >/dev/null; fi
  fi
  giga="$data/giga.txt"
  [ -f "$giga" ] && [ "$(stat -c %s "$giga")" -ge $((4 * $(stat -c %s "$big"))) ] \
    || { echo "generating $giga" >&2; cat "$big" "$big" "$big" "$big" >"$giga"; }
  many="$data/many"
  # 3,441 files of 3,011 lines, fewer when the text three times over holds fewer lines.
  many_files=$(( (3 * lines < 3441 * 3011 ? 3 * lines : 3441 * 3011) ))
  many_files=$(( (many_files + 3010) / 3011 ))
  if [ ! -d "$many" ] || [ "$(ls "$many" | wc -l)" -lt "$many_files" ]; then
    echo "generating 3,441 files in $many" >&2
    rm -rf "$many"; mkdir -p "$many"
    cat "$big" "$big" "$big" | head -n $((3441 * 3011)) | split -l 3011 -a 4 -d --additional-suffix=.txt - "$many/m"
  fi
  printf '%s\r\n' "$giga" >"$data/giga.edt"
  ls "$many"/*.txt | sort | sed 's/$/\r/' >"$data/many.edt"
  make_task smallreplace "$data/small.edt" pageCode=4 find1=lorem replace1=LOREM
  make_task gigareplace "$data/giga.edt" pageCode=4 find1=lorem replace1=LOREM
  make_task gigacalc "$data/giga.edt" pageCode=3 'calcSteps=+5,*2,' decimalPlaces=2
  make_task divide50 "$data/many.edt" pageCode=6 divideMergeCode=1 rowsPerFile=50 'fileNameTemplate=p*'
  clean_cores() { rm -f "$small"/*.modify "$giga.modify"; find "$many" -mindepth 1 -type d -exec rm -rf {} +; rm -rf "$out"; mkdir -p "$out"; }
  # cores NAME COMMAND...: median seconds and peak MB over RUNS runs
  cores_line=()
  cores() {
    local name=$1 t=() m=() i r; shift
    for ((i = 0; i < runs; i++)); do
      clean_cores; r=$(measure bash -c "$*"); t+=("${r% *}"); m+=("${r#* }")
    done
    local med mx
    med=$(printf '%s\n' "${t[@]}" | median); mx=$(printf '%s\n' "${m[@]}" | sort -n | tail -1)
    printf '%-44s %8.3fs %7.1f MB\n' "$name" "$med" "$(awk -v k="$mx" 'BEGIN { print k / 1024 }')" >&2
    cores_line+=("$name|$med|$mx")
  }
  q=$qm; d=$data
  echo >&2; echo "every core ($(nproc) here; load $(cut -d' ' -f1-3 /proc/loadavg))" >&2
  cores "2000 x 20 KB replace, pool" "\"$q\" --data-folder \"$d\" smallreplace"
  cores "2000 x 20 KB replace, --jobs=1" "\"$q\" --data-folder \"$d\" --jobs=1 smallreplace"
  cores "2000 x 20 KB replace, gawk one output each" \
    "gawk 'FNR == 1 { if (o) close(o); o = FILENAME \".modify\" } { gsub(/lorem/, \"LOREM\"); print > o }' \"$small\"/*.txt"
  cores "2000 x 20 KB replace, find | xargs -P16 sed" \
    "find \"$small\" -name '*.txt' -print0 | xargs -0 -P16 -n 25 sh -c 'for f do sed s/lorem/LOREM/g \"\$f\" > \"\$f.modify\"; done' sh"
  cores "2000 x 20 KB replace, pool on 2 cores" "taskset -c 0,1 \"$q\" --data-folder \"$d\" smallreplace"
  cores "2000 x 20 KB replace, --jobs=1 on 2 cores" "taskset -c 0,1 \"$q\" --data-folder \"$d\" --jobs=1 smallreplace"
  # The least the same 2,000 copies cost: only the system calls a run must make for each file
  # (open, read, an unnamed copy in the input's folder named when complete, write, close), once
  # on one thread and once on every core; and with each copy made under its name at once.
  cores "2000 x 20 KB floor, 1 thread" "\"$floor\" 1 tmpfile \"$data/small.edt\""
  cores "2000 x 20 KB floor, every core" "\"$floor\" $(nproc) tmpfile \"$data/small.edt\""
  cores "2000 x 20 KB floor, every core, O_EXCL names" "\"$floor\" $(nproc) excl \"$data/small.edt\""
  cores "1 GB replace, pool" "\"$q\" --data-folder \"$d\" gigareplace"
  cores "1 GB replace, --jobs=1" "\"$q\" --data-folder \"$d\" --jobs=1 gigareplace"
  cores "1 GB calculation, pool" "\"$q\" --data-folder \"$d\" gigacalc"
  cores "1 GB calculation, --jobs=1" "\"$q\" --data-folder \"$d\" --jobs=1 gigacalc"
  cores "1 GB replace, pool on 2 cores" "taskset -c 0,1 \"$q\" --data-folder \"$d\" gigareplace"
  cores "1 GB replace, --jobs=1 on 2 cores" "taskset -c 0,1 \"$q\" --data-folder \"$d\" --jobs=1 gigareplace"
  cores "1 GB calculation, pool on 2 cores" "taskset -c 0,1 \"$q\" --data-folder \"$d\" gigacalc"
  cores "1 GB calculation, --jobs=1 on 2 cores" "taskset -c 0,1 \"$q\" --data-folder \"$d\" --jobs=1 gigacalc"
  cores "1 GB cat copy" "cat \"$giga\" > \"$out/giga\""
  cores "divide 3441 files by 50 rows, pool" "\"$q\" --data-folder \"$d\" divide50"
  cores "divide 3441 files by 50 rows, --jobs=1" "\"$q\" --data-folder \"$d\" --jobs=1 divide50"
  cores "divide 3441 files by 50 rows, pool on 2 cores" "taskset -c 0,1 \"$q\" --data-folder \"$d\" divide50"
  cores "divide 3441 files by 50 rows, --jobs=1 on 2 cores" "taskset -c 0,1 \"$q\" --data-folder \"$d\" --jobs=1 divide50"
  # The record of 200,000 results against none: time within 10 %, memory within the bound.
  pair_clean=clean_cores
  pair "divide 3441 files by 50 rows, recorded vs not" 0.91 "$(run_task divide50)" "$(run_task "--no-record divide50")"
  pair_clean=:
  clean_cores
fi

# --- summary against the targets ------------------------------------------------------------
cat_time=$(echo "${results[0]}" | cut -d'|' -f2)
# Our time of each job on the same text in UTF-8, which the Windows-1252 and GBK runs are held
# against.
declare -A utf8_time
for line in "${results[@]}"; do
  IFS='|' read -r name o _ <<<"$line"
  case $name in *" text in UTF-8 vs"*) utf8_time[${name%% text in UTF-8 vs*}]=$o;; esac
done
# Peak memory: 16 MB for a run on one core; a run on every core holds buffers for each of its
# threads, and may take 3 MB more for each further core, at most 64 MB.
cores_here=$(nproc)
mem_limit=$((16 + 3 * (cores_here - 1)))
[ "$mem_limit" -le 64 ] || mem_limit=64
fail=0
echo
printf '%-44s %8s %8s %8s %8s  %s\n' job ours theirs ratio "peak MB" "target"
for line in "${results[@]:1}"; do
  IFS='|' read -r name o t omax tmax target <<<"$line"
  # Every job without a regular expression is also held against cat copying its input (the
  # merge's own pair is that comparison).
  ref=$cat_time
  case $name in regex*) ref=;; *"recorded vs not") ref=;; merge*) ref=$t;; esac
  # The legacy encodings are also held to 1.5 times the same job on UTF-8.
  u=
  case $name in *", Windows-1252 vs"* | *", GBK vs"*) u=${utf8_time[${name%% vs*}]:-};; esac
  verdict=$(awk -v o="$o" -v t="$t" -v om="$omax" -v target="$target" -v ref="$ref" -v u="$u" -v mem="$mem_limit" 'BEGIN {
    v = ""
    if (t / o < target) v = v sprintf(" MISSED(>=%sx)", target)
    if (om / 1024 >= mem) v = v sprintf(" MEMORY(>=%d MB)", mem)
    if (ref != "" && o > 3 * ref) v = v " SLOWER-THAN-3x-cat"
    if (u != "" && o > 1.5 * u) v = v " SLOWER-THAN-1.5x-UTF-8"
    print (v == "" ? "ok" : substr(v, 2)) }')
  [ "$verdict" = ok ] || fail=1
  awk -v n="$name" -v o="$o" -v t="$t" -v om="$omax" -v target="$target" -v ref="$ref" -v u="$u" -v verdict="$verdict" 'BEGIN {
    vc = ref == "" ? "" : sprintf(", %.2fx cat", o / ref)
    if (u != "") vc = vc sprintf(", %.2fx UTF-8", o / u)
    printf "%-44s %7.3fs %7.3fs %7.2fx %8.1f  >= %sx%s  %s\n", n, o, t, t / o, om / 1024, target, vc, verdict }'
done

# The 2,000 small files on every core: the pool against one file after another and the usual
# tools, on 2 cores no slower than one file after another (5 % of leeway), and the floor: what
# the system calls alone allow on every core against one thread, and the pool against them.
if [ ${#cores_line[@]} -gt 0 ]; then
  declare -A core_time
  for line in "${cores_line[@]}"; do
    # NAME|SECONDS|PEAK, the name with a "|" of its own (find | xargs)
    line=${line%|*}
    core_time[${line%|*}]=${line##*|}
  done
  # small_row LABEL OURS THEIRS TARGET: the row OURS at least TARGET times as fast as THEIRS
  small_row() {
    local o=${core_time[$2]:-} t=${core_time[$3]:-} verdict
    [ -n "$o" ] && [ -n "$t" ] || return 0
    verdict=$(awk -v o="$o" -v t="$t" -v target="$4" 'BEGIN { print (t / o >= target ? "ok" : sprintf("MISSED(>=%sx)", target)) }')
    [ "$verdict" = ok ] || fail=1
    awk -v n="$1" -v o="$o" -v t="$t" -v target="$4" -v verdict="$verdict" 'BEGIN {
      printf "%-44s %7.3fs %7.3fs %7.2fx %8s  >= %sx  %s\n", n, o, t, t / o, "", target, verdict }'
  }
  s="2000 x 20 KB replace"
  small_row "2000 files: pool vs --jobs=1" "$s, pool" "$s, --jobs=1" 6
  small_row "2000 files: pool vs gawk" "$s, pool" "$s, gawk one output each" 1
  small_row "2000 files: pool vs find | xargs -P16 sed" "$s, pool" "$s, find | xargs -P16 sed" 1
  small_row "2000 files, 2 cores: pool vs --jobs=1" "$s, pool on 2 cores" "$s, --jobs=1 on 2 cores" 0.95
  small_row "2000 files floor: every core vs 1 thread" "2000 x 20 KB floor, every core" "2000 x 20 KB floor, 1 thread" 6
  small_row "2000 files: pool vs the floor on every core" "$s, pool" "2000 x 20 KB floor, every core" 0.67
  # The 1 GB file in pieces: 3 times as fast as one thread and faster than cat copying it, on 2
  # cores no slower than one thread (5 % of leeway).
  for job in replace calculation; do
    g="1 GB $job"
    small_row "$g: pool vs --jobs=1" "$g, pool" "$g, --jobs=1" 3
    small_row "$g: pool vs cat copy" "$g, pool" "1 GB cat copy" 1
    small_row "$g, 2 cores: pool vs --jobs=1" "$g, pool on 2 cores" "$g, --jobs=1 on 2 cores" 0.95
  done
fi
printf 'cat copy: %.3fs; memory limit on %d cores: %d MB\n' "$cat_time" "$cores_here" "$mem_limit"
[ "${KEEP_DATA:-1}" = 1 ] || rm -rf "$data"
rm -rf "$out" "$data/big" "$data/outcome" "$data"/*.modify
exit $fail
