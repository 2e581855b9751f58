#!/usr/bin/env bash
# Whole-process figures for the change history over a 25,000-patch table with 120 recorded
# updates (the generated document, then next month's and back again, as update-vs-engine.sh
# makes them: one entry in twenty changed each time):
#   since    `changes --since` over every recorded update, and over the last twelve (a year of
#            monthly documents)
#   list     `changes --list`
#   history  `history PATCH` of one patch
#   update   next month's update over that table, its history full, so the oldest update is
#            dropped as the new one is kept. One update more is recorded first, so the one
#            dropped is a monthly one: the first load (every patch new) is dropped only once in
#            a database's life.
# With BASE (the wendle-cli of a build that keeps no history) the same update by that program
# over the same table without a history, by turns, and the ratio. Each figure is the median.
#
# Usage: bench/history.sh [BUILD_DIR]
#   RUNS=7  ENTRIES=25000  UPDATES=120  BASE=path/to/wendle-cli
set -euo pipefail

build=${1:-build}
runs=${RUNS:-7}
entries=${ENTRIES:-25000}
updates=${UPDATES:-120}
cli=$build/cli/wendle-cli
gendoc=$build/tools/wendle-gendoc
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_CONFIG_HOME=$work/.config XDG_DATA_HOME=$work/.local/share
export WENDLE_DB_PASSWORD=bench-pw
base=""
if [ -n "${BASE:-}" ]; then
    # A copy: the build it comes from may be rebuilt meanwhile.
    cp "$BASE" "$work/base-cli"
    base=$work/base-cli
fi

"$gendoc" --entries "$entries" --seed 1 "$work/a.out"
# Next month, as update-vs-engine.sh makes it.
awk 'BEGIN { n = 0; first = 0; flip = 0 }
     flip { $0 = (substr($0, 1, 1) == "R" ? " " : "R") substr($0, 2); flip = 0 }
     /^-----/ || /^\r?$/ { first = 1; print; next }
     first && /^[ R] *[A-Z]?[0-9]/ {
         n++
         if (n % 20 == 0) {
             s = substr($0, 9, 8) == "RELEASED" ? "OBSOLETE" : "RELEASED"
             $0 = substr($0, 1, 8) s substr($0, 17)
             flip = n % 800 == 0
         }
     }
     { first = 0; print }' ORS='\n' "$work/a.out" >"$work/b.out"

"$cli" --db "$work/full.db" create >/dev/null
echo "recording $updates updates ..." >&2
for ((i = 1; i <= updates + 1; i++)); do
    doc=$work/a.out
    [ $((i % 2)) -eq 0 ] && doc=$work/b.out
    "$cli" --db "$work/full.db" import "$doc" >/dev/null
done
# The next document for the timed update: the other one than the last.
next=$work/b.out
[ $(((updates + 1) % 2)) -eq 0 ] && next=$work/a.out
if [ -n "$base" ]; then
    "$base" --db "$work/base.db" create >/dev/null
    "$base" --db "$work/base.db" import "$work/a.out" >/dev/null
    [ "$next" = "$work/a.out" ] && "$base" --db "$work/base.db" import "$work/b.out" >/dev/null
fi
patch=$("$cli" --db "$work/full.db" dump | awk -F'\t' 'NR == 1000 { print $1 }')
# The time of the twelfth update from the end.
year=$("$cli" --db "$work/full.db" changes --list | awk -F'\t' -v n="$updates" 'NR == n - 10 { print $3 }')
lines=$("$cli" --db "$work/full.db" changes --list | wc -l)
[ "$lines" -eq $((updates + 1)) ] || { echo "the history holds $((lines - 1)) updates" >&2; exit 1; }

now() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
# timed MS_FILE COMMAND...: adds the command's milliseconds to MS_FILE.
timed() {
    local out=$1 t0 t1
    shift
    t0=$(now)
    "$@" >/dev/null
    t1=$(now)
    echo $(((t1 - t0) / 1000000)) >>"$out"
}
# updated START MS_FILE PROGRAM: the timed update of a fresh copy of START.
updated() {
    cp "$1" "$work/run.db"
    sync -f "$work/run.db"
    timed "$2" "$3" --db "$work/run.db" import "$next"
}

for f in since year list history update base; do : >"$work/$f.ms"; done
for ((i = 1; i <= runs; i++)); do
    timed "$work/since.ms" "$cli" --db "$work/full.db" changes --since 2000-01-01
    timed "$work/year.ms" "$cli" --db "$work/full.db" changes --since "$year"
    timed "$work/list.ms" "$cli" --db "$work/full.db" changes --list
    timed "$work/history.ms" "$cli" --db "$work/full.db" history "$patch"
    updated "$work/full.db" "$work/update.ms" "$cli"
    [ -n "$base" ] && updated "$work/base.db" "$work/base.ms" "$base"
done

lines=$("$cli" --db "$work/full.db" changes --since 2000-01-01 | wc -l)
yearly=$("$cli" --db "$work/full.db" changes --since "$year" | wc -l)
printf '%-40s %8s\n' figure ms
printf '%-40s %8s\n' "changes --since, all ($((lines - 1)) changes)" "$(median <"$work/since.ms")"
printf '%-40s %8s\n' "changes --since, 12 updates ($((yearly - 1)))" "$(median <"$work/year.ms")"
printf '%-40s %8s\n' "changes --list ($updates updates)" "$(median <"$work/list.ms")"
printf '%-40s %8s\n' "history $patch" "$(median <"$work/history.ms")"
u=$(median <"$work/update.ms")
printf '%-40s %8s\n' "update, history full" "$u"
if [ -n "$base" ]; then
    b=$(median <"$work/base.ms")
    printf '%-40s %8s\n' "update without history (BASE)" "$b"
    printf '%-40s %8s\n' "ratio" "$(ratio "$u" "$b")"
fi
