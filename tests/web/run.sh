#!/bin/sh
# The control page's browser test as one CTest test: installs the locked
# packages when node_modules is missing, then runs the test inside a private
# network namespace (loopback up, 10.77.0.1 as an address that is not
# loopback), or on the host's loopback where namespaces are not allowed.
set -eu
cd "$(dirname "$0")"
if [ ! -d node_modules ]; then
  npm ci --no-audit --no-fund --loglevel=error
fi
if unshare -rn true 2>/dev/null; then
  exec unshare -rn sh -c 'ip link set lo up && ip addr add 10.77.0.1/24 dev lo &&
    LV_WEB_LAN=10.77.0.1 exec node --test --test-concurrency=1 page.test.mjs'
fi
exec node --test --test-concurrency=1 page.test.mjs
