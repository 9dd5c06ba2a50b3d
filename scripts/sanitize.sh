#!/usr/bin/env bash
# Builds the project with AddressSanitizer and UndefinedBehaviorSanitizer
# (gcc) in build-asan/ and runs the whole test suite there. Any sanitizer
# report fails the test that caused it. Extra arguments go to ctest.
#
#     scripts/sanitize.sh [-R tst_name]
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export LV_BUILD="${LV_ASAN_BUILD:-$ROOT/build-asan}"

# Installs what is missing; the sanitized build is configured here.
source "$ROOT/scripts/setup.sh" --no-build
SANITIZE="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
# The benchmarks are left out: they are not tests, and CI time counts.
if [ ! -f "$LV_BUILD/CMakeCache.txt" ]; then
  # Line tables are all a report's stack needs (-g1): full debug information
  # makes the build much slower to compile and link.
  cmake -S "$ROOT" -B "$LV_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
    -DCMAKE_CXX_FLAGS="$SANITIZE" -DCMAKE_EXE_LINKER_FLAGS="$SANITIZE" \
    -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >/dev/null
fi
cmake --build "$LV_BUILD" --parallel "$(nproc)" -- --no-print-directory

# Fast stack walks on allocation: full ones make the suite several times
# slower, enough to upset the tests that measure the processor time of a pause.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0}"
export QT_QPA_PLATFORM=offscreen
cd "$LV_BUILD"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600 "$@"
