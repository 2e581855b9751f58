#!/usr/bin/env bash
# Checks the install rules and the Debian package of a finished build (default build/):
# installs into a scratch DESTDIR under the prefix /usr and compares the files with
# packaging/installed-files.txt; validates the desktop entry with its AppStream metadata, the
# manual pages and the bash completion; then builds the .deb with cpack, compares its files
# with the same list and runs lintian over it. Any difference or complaint fails the run.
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

# Both programs answer --version and --help where no display is.
for program in wendle wendle-cli; do
  answer="$(env -u DISPLAY -u WAYLAND_DISPLAY "$dest/usr/bin/$program" --version)"
  [ "$answer" = "$program $version" ] || fail "installed $program --version says '$answer'"
  env -u DISPLAY -u WAYLAND_DISPLAY "$dest/usr/bin/$program" --help | grep -q "^usage: $program " ||
    fail "installed $program --help prints no usage"
done
# The installed wendle-cli finds the installed Jet reader under libexec/wendle.
(
  export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" \
    XDG_DATA_HOME="$scratch/home/.local/share" WENDLE_DB_PASSWORD=check-package
  "$dest/usr/bin/wendle-cli" --db "$scratch/check.db" create >/dev/null
  copied="$("$dest/usr/bin/wendle-cli" --db "$scratch/check.db" import-mdb \
    "$root/tests/data/nwind.mdb" --tables Shippers)"
  [ "$copied" = "Shippers: 3 rows" ] || fail "installed wendle-cli import-mdb says '$copied'"
)

# The desktop entry: hints and warnings count as failures too. The AppStream metadata must
# validate and name the desktop entry that is installed beside it.
for entry in "$dest"/usr/share/applications/*.desktop; do
  report="$(desktop-file-validate "$entry" 2>&1)" || true
  [ -z "$report" ] || fail "desktop entry: $report"
done
for metainfo in "$dest"/usr/share/metainfo/*.metainfo.xml; do
  appstreamcli validate --no-net "$metainfo" >"$scratch/appstream.log" 2>&1 ||
    fail "AppStream metadata: $(cat "$scratch/appstream.log")"
  launchable="$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$metainfo")"
  [ -f "$dest/usr/share/applications/$launchable" ] ||
    fail "AppStream metadata names the desktop entry '$launchable', which is not installed"
done

# The manual pages render without warnings; wendle-cli's has a section for every command.
for man_page in "$dest"/usr/share/man/man1/*.1.gz; do
  report="$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
    man --warnings -E UTF-8 -l -Tutf8 -Z "$man_page" 2>&1 >/dev/null)" || true
  [ -z "$report" ] || fail "manual page $(basename "$man_page"): $report"
done
man_page="$dest/usr/share/man/man1/wendle-cli.1.gz"
sections="$(zcat "$man_page" | sed -n 's/\\-/-/g; s/^\.SS "\([^ "]*\).*/\1/p')"
commands="$("$dest/usr/bin/wendle-cli" --help | awk '/^Commands:/ { on = 1; next } /^$/ { on = 0 } on { print $1 }')"
[ -n "$commands" ] || fail "wendle-cli --help lists no commands"
for command in $commands; do
  grep -qx -- "$command" <<<"$sections" || fail "manual page: no section for $command"
done

# The bash completion is where bash-completion looks for it, and registers itself there.
completion="$dest/usr/share/bash-completion/completions/wendle-cli"
bash -n "$completion" || fail "bash completion: syntax error"
bash -c 'source /usr/share/bash-completion/bash_completion && source "$1" && complete -p wendle-cli' \
  _ "$completion" >/dev/null 2>&1 || fail "bash completion does not register for wendle-cli"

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
for library in libqt6widgets6 libsqlcipher libmdb fonts-liberation2; do
  [[ "$depends" == *"$library"* ]] || fail "package does not depend on $library: $depends"
done

# lintian, pedantic, with the information tags: the hardening ones are among them. Allowed:
# the spelling note on a help text the program has always shown, and the compiler's
# identification, which CPack's strip leaves in the programs.
lintian --pedantic --display-info --tag-display-limit 0 "$deb" 2>/dev/null |
  grep -E '^[A-Z]: ' >"$scratch/lintian.txt" || true
grep -v -E -e '^I: wendle: spelling-error-in-binary softwares software ' \
  -e '^I: wendle: binary-has-unneeded-section \.comment ' "$scratch/lintian.txt" \
  >"$scratch/lintian-left.txt" || true
if [ -s "$scratch/lintian-left.txt" ]; then
  cat "$scratch/lintian-left.txt" >&2
  fail "lintian complains about $(basename "$deb")"
fi
echo "lintian: $(wc -l <"$scratch/lintian.txt") allowed notes"
