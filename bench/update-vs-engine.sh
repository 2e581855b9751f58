#!/usr/bin/env bash
# Whole-process figures for the update, case by case, next to the bare engine: the sqlcipher
# shell inserting the rows the update stores, in one transaction, into a copy of the same
# starting database ("insert"). A second figure ("replace") has the shell empty the table
# first in the same transaction, as a table replaced by hand would be. Runs go by turns
# (update, insert, replace, update, ...) and each figure is the median. Peak memory is the
# update process's largest resident size.
#
# Usage: bench/update-vs-engine.sh [BUILD_DIR]
#   RUNS=7          runs per case and program
#   ENTRIES=25000   entries of the generated document
#   CASES="same monthly empty differs"
#     same     the same document again (nothing changed)
#     monthly  the next month's document over the table: one entry in twenty changed
#     empty    into an empty table
#     differs  the first real document over the demo data (every entry differs)
set -euo pipefail

build=${1:-build}
runs=${RUNS:-7}
entries=${ENTRIES:-25000}
cases=${CASES:-same monthly empty differs}
cli=$build/cli/wendle-cli
gendoc=$build/tools/wendle-gendoc
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_CONFIG_HOME=$work/.config XDG_DATA_HOME=$work/.local/share
export WENDLE_DB_PASSWORD=bench-pw

"$gendoc" --entries "$entries" --seed 1 "$work/a.out"
# Next month: in every twentieth entry the status changes (released to obsolete, anything
# else to released), and in every fortieth of those the recommendation mark (the second
# line's first column) flips too. An entry's first line is the first line after a blank
# line or the heading's rule.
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

"$cli" --db "$work/empty.db" create >/dev/null
"$cli" --db "$work/demo.db" create --sample >/dev/null
cp "$work/empty.db" "$work/full.db"
"$cli" --db "$work/full.db" import "$work/a.out" >/dev/null

# case -> starting database and document
start_of() {
    case $1 in
        same | monthly) echo "$work/full.db" ;;
        empty) echo "$work/empty.db" ;;
        differs) echo "$work/demo.db" ;;
    esac
}
doc_of() {
    case $1 in
        monthly) echo "$work/b.out" ;;
        *) echo "$work/a.out" ;;
    esac
}

now() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# timed START MS_FILE COMMAND...: runs COMMAND on a fresh copy of START (run.db, on disk before
# the clock starts) and adds its milliseconds to MS_FILE.
timed() {
    local start=$1 out=$2 t0 t1
    shift 2
    cp "$start" "$work/run.db"
    sync -f "$work/run.db"
    t0=$(now)
    "$@"
    t1=$(now)
    echo $(((t1 - t0) / 1000000)) >>"$out"
}

printf '%-8s %10s %10s %7s %10s %7s %8s  %s\n' case "update ms" "insert ms" ratio \
    "replace ms" ratio "peak MB" "last summary"
for c in $cases; do
    start=$(start_of "$c")
    doc=$(doc_of "$c")
    # The rows the update stores, as the shell's own INSERT statements.
    cp "$start" "$work/run.db"
    "$cli" --db "$work/run.db" import "$doc" >/dev/null
    {
        echo "PRAGMA key='$WENDLE_DB_PASSWORD';"
        echo "BEGIN;"
        sqlcipher "$work/run.db" "PRAGMA key='$WENDLE_DB_PASSWORD';" ".mode insert 'FULL OUT'" \
            "SELECT * FROM [FULL OUT] ORDER BY rowid;" | grep -v '^ok$'
        echo "COMMIT;"
    } >"$work/bare.sql"
    sed '2a DELETE FROM [FULL OUT];' "$work/bare.sql" >"$work/replace.sql"

    : >"$work/update.ms"
    : >"$work/bare.ms"
    : >"$work/replace.ms"
    : >"$work/peak.kb"
    for ((i = 1; i <= runs; i++)); do
        timed "$start" "$work/update.ms" /usr/bin/time -f %M -o "$work/rss" \
            "$cli" --db "$work/run.db" import "$doc" >"$work/summary"
        cat "$work/rss" >>"$work/peak.kb"
        timed "$start" "$work/bare.ms" sqlcipher "$work/run.db" <"$work/bare.sql" >/dev/null
        timed "$start" "$work/replace.ms" sqlcipher "$work/run.db" <"$work/replace.sql" >/dev/null
    done
    u=$(median <"$work/update.ms")
    b=$(median <"$work/bare.ms")
    r=$(median <"$work/replace.ms")
    peak=$(sort -n "$work/peak.kb" | tail -1)
    printf '%-8s %10s %10s %7s %10s %7s %8s  %s\n' "$c" "$u" "$b" "$(ratio "$u" "$b")" \
        "$r" "$(ratio "$u" "$r")" "$(awk -v k="$peak" 'BEGIN { printf "%.1f", k / 1024 }')" \
        "$(sed 's/.*; changes: //' "$work/summary")"
done
