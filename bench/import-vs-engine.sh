#!/usr/bin/env bash
# Whole-process figures, run by turns in one go: `wendle-cli import` of a 25,000-entry
# document replacing a full FULL OUT (change set included) next to the bare engine, the
# sqlcipher shell inserting the same rows in one transaction into an empty table of a new
# database. Usage: bench/import-vs-engine.sh [BUILD_DIR] (RUNS=7 by default).
set -euo pipefail

build=${1:-build}
runs=${RUNS:-7}
cli=$build/cli/wendle-cli
gendoc=$build/tools/wendle-gendoc
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_CONFIG_HOME=$work/.config XDG_DATA_HOME=$work/.local/share
export WENDLE_DB_PASSWORD=bench-pw

"$gendoc" --entries 25000 --seed 1 "$work/a.out"
# The next issue: every 97th released patch made obsolete, every 40th recommendation flipped.
awk 'BEGIN { n = 0 }
     flip { $0 = (substr($0, 1, 1) == "R" ? " " : "R") substr($0, 2); flip = 0 }
     substr($0, 9, 8) == "RELEASED" { n++
         if (n % 97 == 0) $0 = substr($0, 1, 8) "OBSOLETE" substr($0, 17)
         if (n % 40 == 0) flip = 1 }
     { print }' ORS='\n' "$work/a.out" >"$work/b.out"

"$cli" --db "$work/full.db" create >/dev/null
"$cli" --db "$work/full.db" import "$work/a.out" >/dev/null
{
    echo "PRAGMA key='$WENDLE_DB_PASSWORD';"
    echo "BEGIN;"
    sqlcipher "$work/full.db" "PRAGMA key='$WENDLE_DB_PASSWORD';" ".mode insert 'FULL OUT'" \
        "SELECT * FROM [FULL OUT] ORDER BY rowid;" | grep -v '^ok$'
    echo "COMMIT;"
} >"$work/bare.sql"

now() { date +%s%N; }
ms() { echo $(( ($2 - $1) / 1000000 )); }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

: >"$work/import.ms"
: >"$work/bare.ms"
for ((i = 1; i <= runs; i++)); do
    doc=$work/b.out
    (( i % 2 == 0 )) && doc=$work/a.out
    t0=$(now)
    "$cli" --db "$work/full.db" import "$doc" >"$work/summary"
    t1=$(now)
    ms "$t0" "$t1" >>"$work/import.ms"

    rm -f "$work/bare.db"
    "$cli" --db "$work/bare.db" create >/dev/null
    t0=$(now)
    sqlcipher "$work/bare.db" <"$work/bare.sql" >/dev/null
    t1=$(now)
    ms "$t0" "$t1" >>"$work/bare.ms"
done

import=$(median <"$work/import.ms")
bare=$(median <"$work/bare.ms")
echo "last import: $(cat "$work/summary")"
echo "wendle-cli import, replacing a full table: median ${import} ms of $runs ($(tr '\n' ' ' <"$work/import.ms"))"
echo "sqlcipher shell, same rows, empty table:   median ${bare} ms of $runs ($(tr '\n' ' ' <"$work/bare.ms"))"
awk -v a="$import" -v b="$bare" 'BEGIN { printf "import / bare engine: %.2f\n", a / b }'
