#!/usr/bin/env bash
# Installs what building, testing and running Calvenor needs on Debian 12, when it is missing.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev
  libcli11-dev libgtest-dev zlib1g-dev
  clang libclang-rt-14-dev
  xvfb xauth fonts-liberation fonts-dejavu-core
  # The install test: the launcher's and the metadata's validators, what CPack's DEB generator
  # runs to compute the dependencies (dpkg-shlibdeps, file), and man for the manual pages.
  desktop-file-utils appstream dpkg-dev file man-db
  # The package's own checker, the formatter the full test command checks the sources with, and
  # the compiler cache that spares the test command what an earlier run already compiled.
  lintian clang-format ccache
  # The tests' independent reader of CSV records (Python's csv module).
  python3
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
