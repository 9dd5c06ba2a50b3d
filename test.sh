#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
#
# Most tests spend their time waiting for programs and sockets, so CTest runs
# twice as many at once as there are cores (LV_TEST_JOBS sets another number);
# the few that keep more than one core busy say so (PROCESSORS), and those
# that time what they measure run alone (RUN_SERIAL).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
cd "$LV_BUILD"
ctest --output-on-failure --parallel "${LV_TEST_JOBS:-$((2 * $(nproc)))}" --timeout 300 "$@"
