#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite: unit and window tests
# (offscreen), then a short bounded fuzzing run of the document reader.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
# Tests must never touch a real user's settings or database.
export HOME="$(mktemp -d)"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
ctest --test-dir "$root/build" --output-on-failure -j2 --timeout 300
"$root/scripts/fuzz.sh" "${WENDLE_FUZZ_SECONDS:-30}"
