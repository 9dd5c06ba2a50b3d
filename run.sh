#!/usr/bin/env bash
# Installs what is missing, builds, and says what can be run.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
echo
echo "Built in $LV_BUILD:"
for exe in lv4420-panel lv4420-sim lv4420ctl; do
  f=$(find "$LV_BUILD" -maxdepth 3 -type f -name "$exe" -perm -u+x | head -n 1)
  [ -n "$f" ] && echo "  $f"
done
echo "The control panel itself is not built yet; see README.md."
