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
# -O1: the sanitizers' own advice, fast enough to run and quicker to build than -O2. -g1:
# line tables are all a sanitizer's report needs, and full debug information doubles the
# compile time. The tests themselves are built at -O0 (tests/CMakeLists.txt).
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" \
  -DWENDLE_SANITIZE=ON -DWENDLE_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
ninja -C "$build" -j"$(nproc)" wendle_core_tests

# A throwaway home, unless the caller (scripts/test.sh) made one already.
if [ -z "${WENDLE_SCRATCH_HOME:-}" ]; then
  # shellcheck source=scripts/scratch-home.sh
  . "$root/scripts/scratch-home.sh"
fi
export ASAN_OPTIONS="detect_stack_use_after_return=1:strict_string_checks=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
# In one process per core (each test in a process of its own would start the instrumented
# program 180 times over); a shard's log is shown when it fails.
export QT_QPA_PLATFORM=offscreen
unset WENDLE_DB_PASSWORD
shards="$(nproc)"
pids=()
for ((i = 0; i < shards; i++)); do
  GTEST_TOTAL_SHARDS="$shards" GTEST_SHARD_INDEX="$i" "$build/tests/wendle_core_tests" \
    >"$build/shard-$i.log" 2>&1 &
  pids+=($!)
done
failed=0
for ((i = 0; i < shards; i++)); do
  if ! wait "${pids[$i]}"; then
    tail -n 80 "$build/shard-$i.log"
    failed=1
  fi
  grep -E '^\[  PASSED  \]' "$build/shard-$i.log" |
    sed "s/^/sanitized core tests, part $((i + 1)) of $shards: /" || true
done
if [ "$failed" -ne 0 ]; then
  echo "the sanitized core tests failed (logs: $build/shard-*.log)" >&2
  exit 1
fi
