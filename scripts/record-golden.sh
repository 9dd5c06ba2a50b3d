#!/usr/bin/env bash
# Records the golden pictures of tests/panel/golden/ again, on purpose, after
# a change of look that is meant: builds tst_golden with each Qt major version
# asked for (build/ for Qt 5, build-qt6/ for Qt 6), runs it recording, then
# once more comparing, so that a picture that does not hold still shows at
# once. Look at the pictures (git diff --stat, an image viewer) before
# committing them.
#
#     scripts/record-golden.sh          # Qt 5 and Qt 6
#     scripts/record-golden.sh 5        # one of them
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
majors=("$@")
[ ${#majors[@]} -gt 0 ] || majors=(5 6)

for major in "${majors[@]}"; do
  case "$major" in
    5) build="$ROOT/build" ;;
    6) build="$ROOT/build-qt6" ;;
    *) echo "record-golden.sh: Qt major version 5 or 6, not '$major'" >&2; exit 2 ;;
  esac
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$ROOT" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLV_QT_MAJOR="$major" >/dev/null
  fi
  cmake --build "$build" --target tst_golden --parallel "$(nproc)" -- --no-print-directory >/dev/null
  exe="$build/tests/panel/tst_golden"
  echo "Qt $major: recording into tests/panel/golden/qt$major/"
  rm -f "$ROOT/tests/panel/golden/qt$major/"*.png
  LV_GOLDEN_RECORD=1 "$exe" -silent
  echo "Qt $major: comparing with what was recorded"
  "$exe" -silent
done
