#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
cd "$LV_BUILD"
ctest --output-on-failure --parallel "$(nproc)" --timeout 300 "$@"
