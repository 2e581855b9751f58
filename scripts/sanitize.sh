#!/usr/bin/env bash
# Builds the core tests, and the wendle-cli they run, with AddressSanitizer and
# UndefinedBehaviorSanitizer in a build folder of their own, build-sanitize, and runs them.
# Any fault a sanitizer reports stops the program that made it and fails the run. Only the
# core tests: the window tests would double the build for little more code of ours.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-sanitize"

# A second run rebuilds from the cache rather than from nothing.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# -O1: the sanitizers' own advice, fast enough to run and quicker to build than -O2.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
  -DWENDLE_SANITIZE=ON -DWENDLE_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
ninja -C "$build" -j"$(nproc)" wendle_core_tests

# A throwaway home, unless the caller (scripts/test.sh) made one already.
if [ -z "${WENDLE_SCRATCH_HOME:-}" ]; then
  # shellcheck source=scripts/scratch-home.sh
  . "$root/scripts/scratch-home.sh"
fi
export ASAN_OPTIONS="detect_stack_use_after_return=1:strict_string_checks=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
# Only the core tests were built: the window tests, the real-display suite and the programs'
# --version and --help checks stay with the main build.
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 300 \
  -E '_NOT_BUILT$|^display\.|^wendle[-a-z]*_(version|help)$'
