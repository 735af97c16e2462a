#!/usr/bin/env bash
# Runs a saved task on a Slurm cluster: a job array of N shards (quillmere-run --shard=I/N), then
# a job that waits for all of them and joins a merge (quillmere-run --join-shards=N). The data
# folder, the task's inputs and quillmere-run itself must lie on a file system every node sees.
#
#   scripts/slurm-submit.sh [--shards=N] [--data-folder=DIR] [--runner=PATH] [--line-ends=WHICH]
#                           [--encoding=NAME] [--unix-lines]
#                           [--wait] TASK [-- SBATCH-OPTION...]
#
#   --shards=N        number of shards (default 4)
#   --data-folder=DIR the data folder (default: $QUILLMERE_DATA_FOLDER, else the runner's own rule)
#   --runner=PATH     quillmere-run to use (default: build/quillmere-run of this tree, else PATH)
#   --line-ends=WHICH, --encoding=NAME, --unix-lines   passed on to quillmere-run
#   --wait            wait for the join job; the exit status is then the worst of all jobs
#   SBATCH-OPTION     passed to both sbatch calls (--partition=..., --time=..., --output=...)
#
# Prints the job ids. Each job's output goes where sbatch puts it (slurm-JOB_TASK.out in the
# current folder unless an --output option says otherwise).
set -euo pipefail

usage() { sed -n '2,18p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }

root=$(cd "$(dirname "$0")/.." && pwd)
shards=4
data=${QUILLMERE_DATA_FOLDER:-}
runner=
wait=0
lines=()
task=
task_given=0
while [ $# -gt 0 ]; do
  case $1 in
    --shards=*) shards=${1#*=} ;;
    --data-folder=*) data=${1#*=} ;;
    --runner=*) runner=${1#*=} ;;
    --unix-lines) lines+=(--unix-lines) ;;
    --line-ends=* | --encoding=*) lines+=("$1") ;;
    --wait) wait=1 ;;
    --help|-h) usage ;;
    --) shift; break ;;
    -*) echo "slurm-submit: unknown option $1" >&2; usage ;;
    *) [ $task_given = 0 ] || { echo "slurm-submit: more than one TASK given" >&2; usage; }
       task=$1; task_given=1 ;;
  esac
  shift
done
sbatch_options=("$@")
[ $task_given = 1 ] || { echo "slurm-submit: no task given" >&2; usage; }
case $shards in ''|*[!0-9]*|0) echo "slurm-submit: --shards needs a number N >= 1" >&2; exit 2 ;; esac
command -v sbatch >/dev/null || { echo "slurm-submit: sbatch is not installed" >&2; exit 2; }

if [ -z "$runner" ]; then
  if [ -x "$root/build/quillmere-run" ]; then runner=$root/build/quillmere-run
  else runner=$(command -v quillmere-run) || { echo "slurm-submit: no quillmere-run found (--runner=PATH)" >&2; exit 2; }
  fi
fi
# The jobs may start in another folder on another node: every path is made absolute.
runner=$(realpath "$runner")
[ -x "$runner" ] || { echo "slurm-submit: $runner is not a program" >&2; exit 2; }
common=()
[ -z "$data" ] || common=(--data-folder "$(realpath -m "$data")")

# Words quoted for the job's /bin/sh.
quote() {
  local out= word
  for word in "$@"; do out+="'${word//\'/\'\\\'\'}' "; done
  printf '%s' "$out"
}
prefix="$(quote "$runner" "${common[@]}" "${lines[@]}")"

array=$(sbatch --parsable --job-name=quillmere-shards --array="0-$((shards - 1))" "${sbatch_options[@]}" \
  --wrap "exec $prefix--shard=\"\$SLURM_ARRAY_TASK_ID/$shards\" $(quote -- "$task")")
array=${array%%;*}
join_command="exec $prefix--join-shards=$shards $(quote -- "$task")"
join_options=(--parsable --job-name=quillmere-join --dependency="afterany:$array" "${sbatch_options[@]}")
echo "shards: job $array (array 0-$((shards - 1)))"
if [ $wait = 0 ]; then
  join=$(sbatch "${join_options[@]}" --wrap "$join_command")
  echo "join: job ${join%%;*}"
  exit 0
fi

status=0
join=$(sbatch --wait "${join_options[@]}" --wrap "$join_command") || status=$?
echo "join: job ${join%%;*}, exit $status"
# The shards are over by now; the controller still knows how each ended ("exit:signal").
while IFS=: read -r code signal; do
  [ "$signal" = 0 ] || code=$((128 + signal))
  [ "$code" -le "$status" ] || status=$code
done < <(scontrol show job "$array" 2>/dev/null | sed -n 's/.* ExitCode=\([0-9]*:[0-9]*\).*/\1/p')
exit "$status"
