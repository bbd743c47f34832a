#!/usr/bin/env bash
# Installs the Debian packages the build, the program, the tests and the Debian package (cpack
# works out its dependencies with dpkg-shlibdeps and file) need; only the missing ones.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config ccache
  dpkg-dev file
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-svg-dev git libqt6sql6-sqlite
  qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
  libhidapi-dev libudev-dev libxcb1-dev
  qt6-multimedia-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  # the records window's plots; Debian's Qt Charts config needs Qt's OpenGL files too
  qt6-charts-dev libqt6opengl6-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  fonts-liberation fonts-wqy-microhei
  xvfb xauth
  # the line's records server and Qt's driver for it; the records tests start a scratch server
  postgresql postgresql-client libqt6sql6-psql
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
