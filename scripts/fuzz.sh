#!/usr/bin/env bash
# Fuzzes the patch document reader, the switch listing check and the Jet reader for SECONDS
# each (default 60) in their own build folder, build-fuzz, with clang++. Exits non-zero when a
# fuzzer finds a fault; the input that caused it is left in build-fuzz/findings/.
set -euo pipefail
seconds="${1:-60}"
case "$seconds" in
  '' | *[!0-9]*) echo "usage: $0 [SECONDS]" >&2; exit 2 ;;
esac
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-fuzz"

# A second clone, or a change to one source, rebuilds from the cache rather than from nothing.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DWENDLE_BUILD_FUZZ=ON \
  -DWENDLE_BUILD_TESTS=OFF -DWENDLE_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
ninja -C "$build" -j2 wendle_fuzz_document_reader wendle_fuzz_listing_check wendle_fuzz_jet_reader
mkdir -p "$build/findings"

# fuzz TARGET CORPUS-NAME DICTIONARY SEEDS MAX-LEN [TIMEOUT]
fuzz() {
  local corpus="$build/corpus/$2"
  mkdir -p "$corpus"
  # New inputs go to the first folder; the checked-in seeds are only read.
  "$build/fuzz/$1" \
    -max_total_time="$seconds" -max_len="$5" -timeout="${6:-10}" \
    ${3:+"-dict=$3"} \
    -artifact_prefix="$build/findings/$2-" \
    "$corpus" "$4"
}
fuzz wendle_fuzz_document_reader document-reader "$root/fuzz/DocumentReader.dict" \
  "$root/fuzz/corpus" 16384
fuzz wendle_fuzz_listing_check listing-check "$root/fuzz/ListingCheck.dict" \
  "$root/fuzz/listing-corpus" 4096
# The Jet reader, seeded with the Jet files of the tests. Each input is a run of the reader
# process; the time-out leaves room for the reader's own limits, which end a hang first.
mkdir -p "$build/jet-seeds"
cp "$root"/tests/data/*.mdb "$build/jet-seeds/"
fuzz wendle_fuzz_jet_reader jet-reader "" "$build/jet-seeds" 4000000 60
