#!/usr/bin/env bash
# Installs every package the build, the tests and the benchmarks need (Debian 12).
# Safe to run again: apt skips what is already there.
set -euo pipefail
packages=(
  build-essential cmake pkg-config ninja-build ccache
  qt6-base-dev qt6-base-dev-tools libgl-dev
  # the What Changed window's chart
  qt6-charts-dev libqt6opengl6-dev
  libsqlcipher-dev sqlcipher
  mdbtools mdbtools-dev libglib2.0-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format clang-tidy
  xvfb xauth imagemagick fonts-dejavu-core
  # the icon's PNG sizes, the checks of the desktop entry and manual page, the .deb
  librsvg2-bin desktop-file-utils man-db dpkg-dev file
  # the checks of the package, its AppStream metadata and its bash completion
  lintian appstream bash-completion
  # the windows' font, which the package depends on too
  fonts-liberation2
  # bench/update-vs-engine.sh: peak memory of a whole process
  time
  # the test run's Turkish locale, made from its source
  locales
  # the real-display tests: a window manager, real key and mouse events, the accessibility bus
  openbox xdotool x11-utils dbus-daemon at-spi2-core python3-gi gir1.2-atspi-2.0
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update -qq
  $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
