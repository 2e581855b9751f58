#!/usr/bin/env bash
# Fuzzes the patch document reader for SECONDS (default 60) in its own build folder,
# build-fuzz, with clang++. Exits non-zero when the fuzzer finds a fault; the input that
# caused it is left in build-fuzz/findings/.
set -euo pipefail
seconds="${1:-60}"
case "$seconds" in
  '' | *[!0-9]*) echo "usage: $0 [SECONDS]" >&2; exit 2 ;;
esac
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-fuzz"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DWENDLE_BUILD_FUZZ=ON \
  -DWENDLE_BUILD_TESTS=OFF -DWENDLE_BUILD_BENCH=OFF >/dev/null
ninja -C "$build" -j2 wendle_fuzz_document_reader

corpus="$build/corpus/document-reader"
mkdir -p "$corpus" "$build/findings"
# New inputs go to the first folder; the checked-in seeds are only read.
"$build/fuzz/wendle_fuzz_document_reader" \
  -max_total_time="$seconds" -max_len=16384 -timeout=10 \
  -dict="$root/fuzz/DocumentReader.dict" \
  -artifact_prefix="$build/findings/" \
  "$corpus" "$root/fuzz/corpus"
