#!/usr/bin/env bash
# Installs what is missing, builds the two programs (not the tests and benchmarks, which
# scripts/test.sh builds), creates the demo database on first start and starts Wendle.
# Settings: ~/.config/Wendle/Wendle.ini; database: the DatabasePath setting (default
# ~/.local/share/Wendle/full.db).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/build.sh" programs
"$root/build/cli/wendle-cli" create --sample --if-missing
exec "$root/build/app/wendle"
