#!/bin/sh
# The Companion module's checks as one CTest test: installs the locked
# dependencies when node_modules is missing, then builds the module and runs
# its tests (against the built lv4420ctl and lv4420-sim when LV4420CTL and
# LV4420_SIM name them), lints it and checks its manifest.
set -eu
cd "$(dirname "$0")/.."
if [ ! -d node_modules ]; then
  npm ci --no-audit --no-fund --loglevel=error
fi
npm test
npm run --silent lint
npm run --silent check
