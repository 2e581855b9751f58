#!/usr/bin/env bash
# Whole-process time of `wendle-cli import-mdb` copying every table of tests/data/nwind.mdb
# into a fresh database. Given a second wendle-cli (another build, e.g. of an older commit),
# runs the two by turns and gives each median and their ratio.
#
# Usage: bench/import-mdb.sh [WENDLE_CLI [OTHER_WENDLE_CLI]]
#   RUNS=15   runs per program
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cli=${1:-$root/build/cli/wendle-cli}
other=${2:-}
runs=${RUNS:-15}
jet=$root/tests/data/nwind.mdb
tables="Order Details,Orders,Products,Shippers,Categories,Customers,Employees,Suppliers,Umsätze"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_CONFIG_HOME=$work/.config XDG_DATA_HOME=$work/.local/share
export WENDLE_DB_PASSWORD=bench-pw

programs=("$cli")
[ -n "$other" ] && programs+=("$other")
"$cli" --db "$work/empty.db" create >/dev/null

# time_once PROGRAM: seconds for one import into a copy of the empty database
time_once() {
    cp "$work/empty.db" "$work/run.db"
    local start end
    start=$(date +%s%N)
    "$1" --db "$work/run.db" import-mdb "$jet" --tables "$tables" >/dev/null
    end=$(date +%s%N)
    awk -v ns=$((end - start)) 'BEGIN { printf "%.4f", ns / 1e9 }'
}

declare -A times
for ((i = 0; i < runs; i++)); do
    for p in "${!programs[@]}"; do
        times[$p]+="$(time_once "${programs[$p]}") "
    done
done

median() { tr ' ' '\n' | grep . | sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
m0=$(echo "${times[0]}" | median)
printf '%-60s %8.3f s\n' "${programs[0]}" "$m0"
if [ -n "$other" ]; then
    m1=$(echo "${times[1]}" | median)
    printf '%-60s %8.3f s\n' "${programs[1]}" "$m1"
    awk -v a="$m0" -v b="$m1" 'BEGIN { printf "ratio (first / second): %.2f\n", a / b }'
fi
