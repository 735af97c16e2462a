#!/usr/bin/env bash
# Runs tasks on a real one-node Slurm cluster through scripts/slurm-submit.sh and compares every
# output with one plain run's. The cluster (munged, slurmctld, slurmd) lives in a temporary
# folder with its own key, configuration, state, spool, logs and ports, and is stopped again,
# each daemon by its pid, however the test ends.
#
#   tests/slurm/cluster_test.sh [QUILLMERE-RUN]     (default: build/quillmere-run)
#
# Needs root and Debian's slurm-wlm and munge; skips with a message (exit 0) when they are
# missing or the daemons cannot start here.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
runner=$(realpath "${1:-$root/build/quillmere-run}")
files=${FILES:-300}
shards=4

skip() { echo "slurm cluster test: skipped: $*"; exit 0; }
[ "$(id -u)" = 0 ] || skip "it needs root (the daemons run as root and munged as the munge user)"
for tool in munged mungekey slurmctld slurmd sbatch scontrol sinfo runuser; do
  command -v "$tool" >/dev/null || skip "$tool is missing (Debian packages slurm-wlm and munge)"
done
id munge >/dev/null 2>&1 || skip "there is no munge user"
[ -x "$runner" ] || { echo "slurm cluster test: no runner at $runner" >&2; exit 2; }

tmp=$(mktemp -d /tmp/qm-slurm-XXXXXX)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  done
  if [ -f "$tmp/munge/munged.pid" ]; then
    pid=$(cat "$tmp/munge/munged.pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "slurm cluster test: FAILED: $*" >&2; exit 1; }
show_logs() { tail -n 20 "$tmp"/log/*.log 2>/dev/null | sed 's/^/  /' >&2 || true; }

# --- munge, with a key of its own ------------------------------------------------------------
chmod 755 "$tmp"
mkdir -p "$tmp/munge" "$tmp/state" "$tmp/spool" "$tmp/log" "$tmp/run"
chown munge:munge "$tmp/munge"
chmod 711 "$tmp/munge" # the socket must be reachable by everyone, the rest stays munge's
runuser -u munge -- mungekey --create --keyfile="$tmp/munge/munge.key" >/dev/null 2>&1 \
  || skip "mungekey cannot create a key"
runuser -u munge -- munged --socket="$tmp/munge/socket" --pid-file="$tmp/munge/munged.pid" \
  --log-file="$tmp/munge/munged.log" --seed-file="$tmp/munge/munged.seed" \
  --key-file="$tmp/munge/munge.key" 2>"$tmp/log/munged.err" \
  || skip "munged does not start: $(cat "$tmp/log/munged.err")"

# --- slurm -------------------------------------------------------------------------------------
free_port() {
  local port
  for _ in $(seq 100); do
    port=$((20000 + RANDOM % 30000))
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || { echo "$port"; return; }
  done
  echo 0
}
host=$(hostname -s)
cpus=$(nproc); [ "$cpus" -le "$shards" ] || cpus=$shards
ctld_port=$(free_port)
slurmd_port=$(free_port)
[ "$slurmd_port" != "$ctld_port" ] || slurmd_port=$((ctld_port + 1))
conf=$tmp/slurm.conf
cat >"$conf" <<EOF
ClusterName=quillmere
SlurmctldHost=$host
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$tmp/munge/socket
SlurmUser=root
SlurmdUser=root
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
StateSaveLocation=$tmp/state
SlurmdSpoolDir=$tmp/spool
SlurmctldPidFile=$tmp/run/slurmctld.pid
SlurmdPidFile=$tmp/run/slurmd.pid
SlurmctldLogFile=$tmp/log/slurmctld.log
SlurmdLogFile=$tmp/log/slurmd.log
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
MpiDefault=none
JobCompType=jobcomp/none
AccountingStorageType=accounting_storage/none
JobAcctGatherType=jobacct_gather/none
NodeName=$host CPUs=$cpus State=UNKNOWN
PartitionName=quillmere Nodes=ALL Default=YES MaxTime=INFINITE State=UP
EOF
export SLURM_CONF=$conf
slurmctld -D -f "$conf" >"$tmp/log/slurmctld.out" 2>&1 &
pids+=($!)
slurmd -D -f "$conf" >"$tmp/log/slurmd.out" 2>&1 &
pids+=($!)
up=0
for _ in $(seq 100); do
  if [ "$(sinfo -h -o %t 2>/dev/null)" = idle ]; then up=1; break; fi
  for pid in "${pids[@]}"; do kill -0 "$pid" 2>/dev/null || break 2; done
  sleep 0.2
done
if [ $up = 0 ]; then
  show_logs
  skip "slurmctld and slurmd do not come up on this machine"
fi
echo "slurm cluster test: one node ($host, $cpus cpus) up"

# --- the files and tasks, twice: once for one run, once for the cluster ------------------------
fields=(rangeMode rowRanges columnRanges takeRangesOut pageCode decimalPlaces alignment
        nonNumericAlert crossBorderAlert calcSteps find1 replace1 find2 replace2 find3 replace3
        find4 replace4 insertFilterCode dateTimeText insertString insertFilePath filterReplacement
        filterPattern spareText divideMergeCode rowsPerFile columnsPerFile fileNameTemplate
        numberFrom numberTo)
# make_task DATA NAME field=value...: the task's settings, and its list from DATA/../list.txt.
make_task() {
  local data=$1 name=$2 kv f; shift 2
  declare -A v=([rangeMode]=1 [takeRangesOut]=0 [decimalPlaces]=0 [alignment]=Left
                [nonNumericAlert]=No [crossBorderAlert]=No [insertFilterCode]=0 [divideMergeCode]=0
                [fileNameTemplate]='divided file(*).txt' [numberFrom]=00001 [numberTo]=99999)
  for kv in "$@"; do v[${kv%%=*}]=${kv#*=}; done
  mkdir -p "$data/task"
  : >"$data/task/$name.ttp"
  for f in "${fields[@]}"; do printf '%s\r\n' "${v[$f]:-}" >>"$data/task/$name.ttp"; done
  sed "s|^|$(dirname "$data")/|; s/\$/\r/" "$(dirname "$data")/list.txt" >"$data/task/$name.edt"
}
for side in one cluster; do
  mkdir -p "$tmp/$side/in"
  for ((i = 0; i < files; i++)); do
    n=$(printf %03d "$i")
    for ((r = 0; r < i % 17 + 1; r++)); do printf 'row %d of file %s\r\n' "$r" "$n"; done >"$tmp/$side/in/f$n.txt"
    echo "in/f$n.txt"
  done >"$tmp/$side/list.txt"
  # Entries that must stay in order across shards: a file listed twice far apart, and two
  # inputs sharing one part folder.
  printf 'x\r\n' >"$tmp/$side/in/f010.csv"
  { echo in/f010.csv; printf 'in/f%03d.txt\n' $((files * 5 / 6)); } >>"$tmp/$side/list.txt"
  data=$tmp/$side/data
  make_task "$data" replace pageCode=4 find1=row replace1=ROW find2=of replace2=in
  make_task "$data" divide pageCode=6 divideMergeCode=1 rowsPerFile=4
  make_task "$data" merge pageCode=6 divideMergeCode=5
  make_task "$data" takeout rangeMode=2 takeRangesOut=1 rowRanges=2-5 columnRanges=1-7 pageCode=6 divideMergeCode=5
done

status=0
for task in replace divide merge takeout; do
  "$runner" --data-folder "$tmp/one/data" "$task" >/dev/null || fail "one run of $task failed"
  [ ! -f "$tmp/one/data/outcome/merge/merge-application-file.txt" ] \
    || mv "$tmp/one/data/outcome/merge/merge-application-file.txt" "$tmp/one/$task.merge"
  started=$SECONDS
  if ! timeout 120 "$root/scripts/slurm-submit.sh" --shards=$shards --data-folder="$tmp/cluster/data" \
      --runner="$runner" --wait "$task" -- --output="$tmp/log/$task-%A_%a.out" >"$tmp/log/$task.submit" 2>&1; then
    cat "$tmp/log/$task.submit" "$tmp/log/$task"-*.out >&2 || true
    show_logs
    fail "$task on the cluster failed"
  fi
  [ ! -f "$tmp/cluster/data/outcome/merge/merge-application-file.txt" ] \
    || mv "$tmp/cluster/data/outcome/merge/merge-application-file.txt" "$tmp/cluster/$task.merge"
  mkdir -p "$tmp/one/data/outcome" "$tmp/cluster/data/outcome"
  if diff -r "$tmp/one/in" "$tmp/cluster/in" >/dev/null && diff -r "$tmp/one/data/outcome" "$tmp/cluster/data/outcome" >/dev/null \
      && { [ ! -f "$tmp/one/$task.merge" ] || cmp -s "$tmp/one/$task.merge" "$tmp/cluster/$task.merge"; }; then
    echo "slurm cluster test: $task in $shards shards: every output as one run's ($((SECONDS - started)) s)"
  else
    diff -r "$tmp/one/in" "$tmp/cluster/in" | head -5 >&2 || true
    echo "slurm cluster test: FAILED: $task in $shards shards differs from one run" >&2
    status=1
  fi
done
outputs=$(find "$tmp/cluster/in" -type f | wc -l)
[ "$outputs" -gt $((files * 3)) ] || fail "only $outputs files below the inputs' folder"
[ $status = 0 ] && echo "slurm cluster test: passed ($files files, $outputs files compared)"
exit $status
