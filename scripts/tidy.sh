#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over every source of ours that a build
# compiles, using that build's compile commands (default build/, as scripts/build.sh makes
# it). Exits non-zero on any finding.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
if [ ! -f "$build/compile_commands.json" ]; then
  echo "$build/compile_commands.json is missing: build first (scripts/build.sh)" >&2
  exit 2
fi
# Generated sources (moc) live in the build folder and are left out by the pattern.
run-clang-tidy -quiet -p "$build" -j"$(nproc)" "^$root/(src|app|cli|jetreader|tools|tests|bench|fuzz)/.*\.cpp$"
