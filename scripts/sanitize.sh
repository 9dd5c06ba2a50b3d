#!/usr/bin/env bash
# Builds the project with AddressSanitizer and UndefinedBehaviorSanitizer
# (gcc) against Qt 6 in build-asan/ and runs the whole test suite there. Any
# sanitizer report fails the test that caused it. Extra arguments go to ctest.
# With the Qt 5 build of ./test.sh, this is the second of CI's two builds: the
# suite runs on Qt 5, and on Qt 6 under the sanitizers.
#
#     scripts/sanitize.sh [-R tst_name]
#     scripts/sanitize.sh --build-only       build, run nothing
#
# LV_QT_MAJOR=5 builds against Qt 5 instead (in build-asan/ too: a tree keeps
# the Qt it was first configured with).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export LV_BUILD="${LV_ASAN_BUILD:-$ROOT/build-asan}"
export LV_QT_MAJOR="${LV_QT_MAJOR:-6}"
build_only=0
if [ "${1:-}" = "--build-only" ]; then
  build_only=1
  shift
fi

# Installs what is missing; the sanitized build is configured here.
source "$ROOT/scripts/setup.sh" --no-build
SANITIZE="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
# The benchmarks are left out: they are not tests, and CI time counts.
if [ ! -f "$LV_BUILD/CMakeCache.txt" ]; then
  # Line tables are all a report's stack needs (-g1): full debug information
  # makes the build much slower to compile and link. -O1, as the sanitizers'
  # own documentation advises: it compiles about a third faster than -O2,
  # and the suite mostly waits for sockets and programs.
  cmake -S "$ROOT" -B "$LV_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DLV_QT_MAJOR="$LV_QT_MAJOR" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    -DCMAKE_CXX_FLAGS="$SANITIZE" -DCMAKE_EXE_LINKER_FLAGS="$SANITIZE" \
    -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >/dev/null
fi
cmake --build "$LV_BUILD" --parallel "$(nproc)"
[ "$build_only" = 1 ] && exit 0

# Fast stack walks on allocation: full ones make the suite several times
# slower, enough to upset the tests that measure the processor time of a pause.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0}"
export QT_QPA_PLATFORM=offscreen
cd "$LV_BUILD"
# As many tests at once as ./test.sh runs.
ctest --output-on-failure --parallel "${LV_TEST_JOBS:-$((2 * $(nproc)))}" --timeout 600 "$@"
