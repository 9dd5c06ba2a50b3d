#!/usr/bin/env bash
# Installs the Debian packages the project needs (only those missing), then
# configures and builds the project in build/.  Sourced by run.sh and test.sh.
set -euo pipefail

LV_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
LV_BUILD="${LV_BUILD:-$LV_ROOT/build}"

LV_PACKAGES=(
  g++ make cmake pkg-config
  qtbase5-dev libqt5serialport5-dev qttools5-dev qttools5-dev-tools
  libbenchmark-dev
  fonts-wqy-zenhei xvfb xauth
)

lv_missing_packages() {
  local p
  for p in "${LV_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done
}

lv_install_packages() {
  local missing
  missing=$(lv_missing_packages)
  [ -z "$missing" ] && return 0
  echo "Installing missing packages:" $missing
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
      sudo="sudo"
    else
      echo "These packages are missing and this user cannot install them: $missing" >&2
      exit 1
    fi
  fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  # shellcheck disable=SC2086
  $sudo apt-get install -y -qq --no-install-recommends $missing >/dev/null
}

lv_build() {
  local type="${CMAKE_BUILD_TYPE:-RelWithDebInfo}"
  if [ ! -f "$LV_BUILD/CMakeCache.txt" ]; then
    cmake -S "$LV_ROOT" -B "$LV_BUILD" -DCMAKE_BUILD_TYPE="$type" >/dev/null
  fi
  cmake --build "$LV_BUILD" --parallel "$(nproc)" -- --no-print-directory
}

lv_install_packages
lv_build
