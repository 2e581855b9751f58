#!/usr/bin/env bash
# Installs what the build needs (scripts/install-deps.sh), then configures and builds into
# build/ (warnings as errors when CI=true). ccache keeps compiled objects between builds.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DWENDLE_WERROR="$werror" "${launcher[@]}" >/dev/null
ninja -C "$root/build" -j"$(nproc)" "$@"
