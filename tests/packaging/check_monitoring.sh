#!/usr/bin/env bash
# The shipped monitoring examples with Prometheus's own promtool: the alert
# rules load and fire as their test says, the scrape job is a valid
# configuration. Skipped (77) where promtool is not installed.
#
#   check_monitoring.sh SOURCE_DIR
set -euo pipefail
src=$1
command -v promtool >/dev/null 2>&1 || {
  echo "promtool is not installed (Debian package prometheus)"
  exit 77
}
promtool check rules "$src/packaging/monitoring/lv4420-alerts.yml"
(cd "$src/tests/packaging" && promtool test rules lv4420-alerts.test.yml)
promtool check config --syntax-only "$src/packaging/monitoring/prometheus-scrape.yml"
