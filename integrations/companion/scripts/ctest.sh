#!/bin/sh
# The Companion module's checks as one CTest test: installs the locked
# dependencies when node_modules is missing, then builds the module and runs
# its tests (against the built lv4420ctl and lv4420-sim when LV4420CTL and
# LV4420_SIM name them), lints it and checks its manifest.
#
# LV_COMPANION_SKIP: test files (test/NAME.test.mjs, separated by spaces)
# left out here because CTest runs them on their own.
set -eu
cd "$(dirname "$0")/.."
if [ ! -d node_modules ]; then
  npm ci --no-audit --no-fund --loglevel=error
fi
skip=${LV_COMPANION_SKIP:-}
if [ -z "$skip" ]; then
  npm test
else
  npm run --silent build
  tests=""
  for t in test/*.test.mjs; do
    case " $skip " in
      *" $t "*) ;;
      *) tests="$tests $t" ;;
    esac
  done
  # shellcheck disable=SC2086
  node --test $tests
fi
npm run --silent lint
npm run --silent check
