#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz/ and runs each one for SECONDS
# (60 by default), starting from the seed corpora in fuzz/corpus/ and the
# kept fault inputs in fuzz/regressions/.
#
#     scripts/fuzz.sh [SECONDS]
#
# New interesting inputs go to build-fuzz/corpus/<target>/, an input that
# fails goes to build-fuzz/artifacts/<target>/ and the script fails. Keep
# such an input in fuzz/regressions/<target>/ once the fault is fixed: ctest
# replays it in the normal build.
set -euo pipefail

SECONDS_PER_TARGET="${1:-60}"
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${LV_FUZZ_BUILD:-$ROOT/build-fuzz}"
TARGETS=(${LV_FUZZ_TARGETS:-framereader discovery status devicestate snapshot ctlargs tsludp tslstream httprequest videohub swp08})

PACKAGES=(clang-14 libclang-rt-14-dev cmake make pkg-config qtbase5-dev libqt5serialport5-dev
  qttools5-dev qttools5-dev-tools)

install_missing() {
  local missing="" p
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
      missing="$missing $p"
  done
  [ -z "$missing" ] && return 0
  echo "Installing missing packages:$missing"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null 2>&1 || {
      echo "These packages are missing and this user cannot install them:$missing" >&2
      exit 1
    }
    sudo="sudo"
  fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  # shellcheck disable=SC2086
  $sudo apt-get install -y -qq --no-install-recommends $missing >/dev/null
}

install_missing

SANITIZE="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
# The compiler is chosen once, when build-fuzz/ is made; configured every
# time, so that targets added since are known.
compilers=()
[ -f "$BUILD/CMakeCache.txt" ] || compilers=(-DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14)
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLV_FUZZ=ON "${compilers[@]}" \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link $SANITIZE" \
  -DCMAKE_EXE_LINKER_FLAGS="$SANITIZE" >/dev/null
cmake --build "$BUILD" --parallel "$(nproc)" --target "${TARGETS[@]/#/fuzz_}" -- --no-print-directory

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$ROOT/scripts/lsan.supp}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
export QT_QPA_PLATFORM=offscreen

failed=()
summary=()
for t in "${TARGETS[@]}"; do
  corpus="$BUILD/corpus/$t"
  artifacts="$BUILD/artifacts/$t/"
  mkdir -p "$corpus" "$artifacts"
  seeds=("$ROOT/fuzz/corpus/$t")
  [ -d "$ROOT/fuzz/regressions/$t" ] && seeds+=("$ROOT/fuzz/regressions/$t")
  log="$BUILD/$t.log"
  echo "== $t: $SECONDS_PER_TARGET s"
  # The snapshot reader goes through Qt's JSON parser: full stack walks on
  # allocation let the suppressions (leaks inside Qt only) see its functions.
  unwind=""
  [ "$t" = snapshot ] && unwind=":fast_unwind_on_malloc=0"
  status=0
  ASAN_OPTIONS="$ASAN_OPTIONS$unwind" "$BUILD/tests/fuzz/fuzz_$t" -max_total_time="$SECONDS_PER_TARGET" -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$artifacts" "$corpus" "${seeds[@]}" \
    >"$log" 2>&1 || status=$?
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
  if [ "$status" -ne 0 ]; then
    failed+=("$t")
    summary+=("$(printf '%-12s %12s executions  FINDING (see %s, input in %s)' "$t" "${runs:-?}" "$log" "$artifacts")")
    tail -n 40 "$log"
  else
    summary+=("$(printf '%-12s %12s executions  no finding' "$t" "${runs:-?}")")
  fi
done

echo
printf '%s\n' "${summary[@]}"
[ "${#failed[@]}" -eq 0 ] || { echo "findings in: ${failed[*]}" >&2; exit 1; }
