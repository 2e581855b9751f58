#!/usr/bin/env bash
# Checks the install rules and the Debian package of a finished build (default build/):
# installs into a scratch DESTDIR under the prefix /usr and compares the files with
# packaging/installed-files.txt, validates the desktop entry and the manual page, then builds
# the .deb with cpack, lists it with dpkg-deb -c and compares its files with the same list.
# Any difference fails the run.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
expected="$root/packaging/installed-files.txt"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "check-package: $*" >&2
  exit 1
}
# Compares a file list with the expected one, printing the difference.
same_files() {
  diff -u --label packaging/installed-files.txt --label "$1" \
    <(grep -v '^#' "$expected") "$2" || fail "$1 differs from packaging/installed-files.txt"
}
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
[ -n "$version" ] || fail "no configured build in $build"

# The installed tree.
dest="$scratch/root"
DESTDIR="$dest" cmake --install "$build" --prefix /usr >/dev/null
(cd "$dest" && find . ! -type d | sed 's|^\.||' | LC_ALL=C sort) >"$scratch/installed.txt"
same_files "the installed tree" "$scratch/installed.txt"

for program in wendle wendle-cli; do
  answer="$(env -u DISPLAY -u WAYLAND_DISPLAY "$dest/usr/bin/$program" --version)"
  [ "$answer" = "$program $version" ] || fail "installed $program --version says '$answer'"
done

# The desktop entry: hints and warnings count as failures too.
for entry in "$dest"/usr/share/applications/*.desktop; do
  report="$(desktop-file-validate "$entry" 2>&1)" || true
  [ -z "$report" ] || fail "desktop entry: $report"
done

# The manual page renders without warnings and has a section for every command.
man_page="$dest/usr/share/man/man1/wendle-cli.1.gz"
report="$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
  man --warnings -E UTF-8 -l -Tutf8 -Z "$man_page" 2>&1 >/dev/null)" || true
[ -z "$report" ] || fail "manual page: $report"
sections="$(zcat "$man_page" | sed -n 's/\\-/-/g; s/^\.SS "\([^ "]*\).*/\1/p')"
for command in $("$dest/usr/bin/wendle-cli" --help |
  awk '$1 == "wendle-cli" && $2 !~ /^-/ { print $2 }'); do
  grep -qx -- "$command" <<<"$sections" || fail "manual page: no section for $command"
done

# The Debian package, from the same install rules.
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/deb" >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log" >&2
  fail "cpack -G DEB failed"
fi
debs=("$scratch"/deb/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single .deb"
deb="${debs[0]}"
echo "$(basename "$deb"):"
dpkg-deb -c "$deb"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }' | LC_ALL=C sort \
  >"$scratch/packaged.txt"
same_files "$(basename "$deb")" "$scratch/packaged.txt"
[[ "$(dpkg-deb -f "$deb" Version)" == "$version"-* ]] || fail "package version is not $version"
depends="$(dpkg-deb -f "$deb" Depends)"
for library in libqt6widgets6 libsqlcipher libmdb; do
  [[ "$depends" == *"$library"* ]] || fail "package does not depend on $library: $depends"
done
