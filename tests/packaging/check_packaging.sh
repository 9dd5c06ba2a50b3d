#!/usr/bin/env bash
# The files the package installs beside the programs: the desktop entry and
# the AppStream metadata validate, each manual page names every option its
# program's --help lists, and the bash completion offers every command of
# lv4420ctl --help.
#
#   check_packaging.sh SOURCE_DIR METAINFO PANEL SIM CTL GATEWAY
set -uo pipefail
src=$1 metainfo=$2 panel=$3 sim=$4 ctl=$5 gateway=$6
export QT_QPA_PLATFORM=offscreen
failed=0
fail() {
  echo "FAIL: $*"
  failed=$((failed + 1))
}

desktop-file-validate "$src/packaging/org.lv4420.Panel.desktop" || fail "desktop entry does not validate"
appstreamcli validate --no-net "$metainfo" >/dev/null || {
  appstreamcli validate --no-net "$metainfo"
  fail "metainfo does not validate"
}

# Long option names in a program's --help.
help_options() {
  "$1" --help 2>&1 | grep -oE '^ +(-[a-zA-Z], )?--[a-z][a-z0-9-]*' | grep -oE -- '--[a-z][a-z0-9-]*'
}
for pair in "lv4420-panel:$panel" "lv4420-sim:$sim" "lv4420ctl:$ctl" "lv4420-gateway:$gateway"; do
  name=${pair%%:*} exe=${pair#*:}
  page="$src/packaging/man/$name.1"
  # The page as plain text: troff's escaped hyphens read as hyphens.
  text=$(sed 's/\\-/-/g' "$page")
  options=$(help_options "$exe")
  [ -n "$options" ] || fail "$name --help lists no option"
  for option in $options; do
    grep -qF -- "$option" <<<"$text" || fail "$name.1 does not name $option"
  done
done

# Every command of lv4420ctl --help: the first word of each line under "Commands:".
commands=$("$ctl" --help 2>&1 | sed -n '/^Commands:/,/^$/p' | grep -E '^  [a-z]' |
  awk '{print $1}' | sort -u)
[ -n "$commands" ] || fail "lv4420ctl --help lists no command"
offered=$(bash -c 'source "$1"; COMP_WORDS=(lv4420ctl ""); COMP_CWORD=1; _lv4420ctl; printf "%s\n" "${COMPREPLY[@]}"' \
  _ "$src/packaging/completion/lv4420ctl")
for command in $commands; do
  grep -qxF -- "$command" <<<"$offered" || fail "completion does not offer $command"
done
colours=$(bash -c 'source "$1"; COMP_WORDS=(lv4420ctl color umd-text 1 ""); COMP_CWORD=4; _lv4420ctl; echo "${COMPREPLY[*]}"' \
  _ "$src/packaging/completion/lv4420ctl")
grep -q HalfTrans <<<"$colours" || fail "completion offers no colour names after 'color KIND WINDOW'"

if [ "$failed" -gt 0 ]; then
  echo "$failed check(s) failed"
  exit 1
fi
echo "packaging files: all checks passed"
