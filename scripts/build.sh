#!/usr/bin/env bash
# Configures and builds into build/ (warnings as errors when CI=true).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DWENDLE_WERROR="$werror" >/dev/null
ninja -C "$root/build" -j"$(nproc)"
