#!/usr/bin/env bash
# Installs the Debian packages the project needs (only those missing), then
# configures and builds the project.  Sourced by run.sh and test.sh.
#
#   source scripts/setup.sh                    set-up, then build every target
#   source scripts/setup.sh --targets T...     set-up, then build the targets T
#                                              and what they need, nothing else
#   source scripts/setup.sh --no-build         set-up only
#
# LV_QT_MAJOR=5 (the default) builds with Qt 5.15 in build/; LV_QT_MAJOR=6
# builds with Qt 6 in build-qt6/ and installs the Qt 6 packages only then.
set -euo pipefail

LV_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
LV_QT_MAJOR="${LV_QT_MAJOR:-5}"
case "$LV_QT_MAJOR" in
  5) LV_BUILD="${LV_BUILD:-$LV_ROOT/build}" ;;
  6) LV_BUILD="${LV_BUILD:-$LV_ROOT/build-qt6}" ;;
  *) echo "LV_QT_MAJOR must be 5 or 6, not '$LV_QT_MAJOR'" >&2; exit 2 ;;
esac

LV_PACKAGES=(
  g++ make cmake ninja-build pkg-config
  libbenchmark-dev libsystemd-dev
  fonts-wqy-zenhei xvfb xauth
  desktop-file-utils appstream man-db
  iproute2 prometheus
  chromium
)
if [ "$LV_QT_MAJOR" = 6 ]; then
  LV_PACKAGES+=(qt6-base-dev qt6-serialport-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools)
else
  LV_PACKAGES+=(qtbase5-dev libqt5serialport5-dev qttools5-dev qttools5-dev-tools)
fi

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

# lv_build [TARGET...]: configures $LV_BUILD when it is not yet, then builds the
# given targets (with the libraries they link), or every target without any.
lv_build() {
  local type="${CMAKE_BUILD_TYPE:-RelWithDebInfo}"
  # LV_CMAKE_ARGS: more settings for a new build directory (words).
  local extra=()
  read -r -a extra <<<"${LV_CMAKE_ARGS:-}"
  if [ ! -f "$LV_BUILD/CMakeCache.txt" ]; then
    cmake -S "$LV_ROOT" -B "$LV_BUILD" -G Ninja -DCMAKE_BUILD_TYPE="$type" \
      -DLV_QT_MAJOR="$LV_QT_MAJOR" "${extra[@]}" >/dev/null
  fi
  local targets=()
  if [ "$#" -gt 0 ]; then
    targets=(--target "$@")
  fi
  cmake --build "$LV_BUILD" "${targets[@]}" --parallel "$(nproc)"
}

lv_install_packages
case "${1:-}" in
  # Set-up only: the caller configures its own build.
  --no-build) ;;
  --targets)
    shift
    lv_build "$@"
    ;;
  *) lv_build ;;
esac
