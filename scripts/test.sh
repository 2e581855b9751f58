#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite: unit and window tests
# (offscreen) and the real-display suite (the program under Xvfb, label display), after short
# bounded fuzzing runs of the document reader and the listing check; then the core tests once
# more in a sanitizer build (scripts/sanitize.sh).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"
# Formatting is part of the build's contract: a source off the house style fails the run.
find "$root"/{src,app,cli,jetreader,tests,bench,fuzz,tools} \( -name '*.cpp' -o -name '*.h' \) -print0 |
  xargs -0 clang-format --dry-run -Werror
"$root/scripts/build.sh"
# Install rules and the Debian package: one expected file list, a valid desktop entry.
"$root/scripts/check-package.sh"
# shellcheck source=scripts/scratch-home.sh
. "$root/scripts/scratch-home.sh"
# The tests run as they would in a user's own shell, under settings they must not depend on:
# a password of the user's own for wendle-cli, a Turkish locale (where i and I are not each
# other's capitals, and the system's messages are not in English) and a time zone far from
# UTC. A test sets whatever it relies on itself.
mkdir -p "$scratch_home/locale"
localedef -i tr_TR -f UTF-8 "$scratch_home/locale/tr_TR.UTF-8"
unset LC_ALL LANGUAGE
export LOCPATH="$scratch_home/locale" LANG=tr_TR.UTF-8 TZ=Pacific/Kiritimati \
  WENDLE_DB_PASSWORD=not-the-password
# The fuzzer's chatter goes to a log; a fault fails the run and shows the log's end.
fuzzlog="$root/build-fuzz.log"
if ! "$root/scripts/fuzz.sh" "${WENDLE_FUZZ_SECONDS:-30}" >"$fuzzlog" 2>&1; then
  tail -n 60 "$fuzzlog"
  echo "fuzzing found a fault (log: $fuzzlog)" >&2
  exit 1
fi
grep -E '^Done [0-9]+ runs' "$fuzzlog" | sed 's/^/fuzzing: /'
ctest --test-dir "$root/build" --output-on-failure -j2 --timeout 300
# Last, the core tests again under the address and undefined behaviour sanitizers.
WENDLE_SCRATCH_HOME=1 "$root/scripts/sanitize.sh"
