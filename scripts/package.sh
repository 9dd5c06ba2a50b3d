#!/usr/bin/env bash
# Builds the Debian package (CPack) from the project's build tree and inspects
# it: file list, dependencies, lintian, and a look into an unpacked root
# (programs, menu entry, manual page, completion). Prints the package's path
# last.
#
#   scripts/package.sh            from build/ (Qt 5, the default)
#   LV_QT_MAJOR=6 scripts/package.sh   from build-qt6/
#
# The package holds the same objects the tests ran against: the tree is the
# one ./test.sh builds (RelWithDebInfo: -O2, with debug information), and
# CPack installs it into a staging root and strips the programs. The tree is
# configured and its programs built here only when ./test.sh has not done so.
# LV_BUILD names another tree; a sanitized or debug tree is refused.
set -euo pipefail
cd "$(dirname "$0")/.."
root_dir=$(pwd)
export LV_QT_MAJOR=${LV_QT_MAJOR:-5}
qt=$LV_QT_MAJOR

# What building and inspecting a package needs beyond the normal set-up; the
# programs and the files the package installs (manual pages, changelog).
source scripts/setup.sh --targets lv4420-panel lv4420-sim lv4420ctl lv4420-gateway lvpackagedocs
build=$LV_BUILD
extra=(dpkg-dev lintian desktop-file-utils appstream man-db)
missing=()
for p in "${extra[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing missing packages: ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
case $(cache CMAKE_BUILD_TYPE) in
  RelWithDebInfo | Release) ;;
  *) echo "$build is a $(cache CMAKE_BUILD_TYPE) build; a package is made from an optimised one" >&2
     exit 1 ;;
esac
if grep -q sanitize <<<"$(cache CMAKE_CXX_FLAGS)"; then
  echo "$build is built with sanitizers; a package is not made from it" >&2
  exit 1
fi
[ "$(cache LV_QT_MAJOR)" = "$qt" ] || { echo "$build is a Qt $(cache LV_QT_MAJOR) build, not Qt $qt" >&2; exit 1; }

rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/*.deb)

failed=0
fail() {
  echo "FAIL: $*"
  failed=$((failed + 1))
}

echo "== $deb"
dpkg-deb --field "$deb"

# Files.
files=$(dpkg-deb --contents "$deb" | awk '{print $6}' | sed 's|^\./|/|')
for f in /usr/bin/lv4420-panel /usr/bin/lv4420-sim /usr/bin/lv4420ctl /usr/bin/lv4420-gateway \
  /usr/share/applications/org.lv4420.Panel.desktop \
  /usr/share/icons/hicolor/scalable/apps/org.lv4420.Panel.svg \
  /usr/share/metainfo/org.lv4420.Panel.metainfo.xml \
  /usr/share/man/man1/lv4420-panel.1.gz /usr/share/man/man1/lv4420-sim.1.gz \
  /usr/share/man/man1/lv4420ctl.1.gz /usr/share/man/man1/lv4420-gateway.1.gz \
  /usr/lib/systemd/system/lv4420-gateway.service \
  /usr/lib/systemd/system/lv4420-gateway@.service \
  /usr/share/doc/lv4420/examples/gateway.conf /usr/share/doc/lv4420/examples/lv4420-alerts.yml \
  /usr/share/doc/lv4420/examples/prometheus-scrape.yml \
  /usr/share/bash-completion/completions/lv4420ctl \
  /usr/share/doc/lv4420/copyright /usr/share/doc/lv4420/changelog.gz; do
  grep -qxF "$f" <<<"$files" || fail "the package lacks $f"
done

# Dependencies: worked out from the binaries, and all installable here.
depends=$(dpkg-deb --field "$deb" Depends)
for lib in "libqt${qt}serialport" "libqt${qt}widgets" "libqt${qt}network" "libc6"; do
  grep -q "$lib" <<<"$depends" || fail "Depends names no $lib*: $depends"
done
for dep in $(tr ',' '\n' <<<"$depends" | sed 's/|.*//; s/(.*)//; s/ //g'); do
  dpkg-query -W -f='${Status}' "$dep" 2>/dev/null | grep -q 'install ok installed' ||
    fail "dependency $dep is not installable here"
done

# Debian's checks.
if ! lintian --fail-on error "$deb" 2> >(grep -v "root privileges" >&2); then
  fail "lintian reports errors"
fi

# An unpacked root: the programs run, the menu entry validates and points at
# an installed program, the manual page and the completion are readable.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
dpkg-deb -x "$deb" "$tmp"
export PATH="$tmp/usr/bin:$PATH" QT_QPA_PLATFORM=offscreen
# grep reads the whole help (not -q): a reader that stops at the first match
# can end the program with SIGPIPE, which pipefail reports as a failure.
lv4420ctl --help | grep '^Commands:' >/dev/null || fail "lv4420ctl --help from the package"
lv4420-panel --version >/dev/null || fail "lv4420-panel --version from the package"
lv4420-sim --help >/dev/null || fail "lv4420-sim --help from the package"
lv4420-gateway --help | grep -- '--tsl-udp' >/dev/null || fail "lv4420-gateway --help from the package"
# The service unit: it runs the installed program, is not enabled by the
# package (no maintainer scripts), and systemd reads it without complaint.
unit=$tmp/usr/lib/systemd/system/lv4420-gateway.service
grep -q '^ExecStart=/usr/bin/lv4420-gateway ' "$unit" || fail "the service unit does not run /usr/bin/lv4420-gateway"
[ -z "$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -E 'postinst|prerm|postrm')" ] ||
  fail "the package has maintainer scripts (the service must not be enabled)"
grep -q '^ExecStart=/usr/bin/lv4420-gateway --config /etc/lv4420/gateway/%i.conf ' "${unit%.service}@.service" ||
  fail "the instance unit does not run /usr/bin/lv4420-gateway with its settings file"
if command -v systemd-analyze >/dev/null 2>&1; then
  # An instance is verified under a name of its own.
  instance=$tmp/lv4420-gateway@studio-a.service
  cp "${unit%.service}@.service" "$instance"
  for u in "$unit" "$instance"; do
    verify=$(systemd-analyze verify --man=no "$u" 2>&1 | grep -v 'is not executable: No such file' || true)
    [ -z "$verify" ] || fail "systemd-analyze verify $(basename "$u"): $verify"
  done
fi
desktop=$tmp/usr/share/applications/org.lv4420.Panel.desktop
desktop-file-validate "$desktop" || fail "desktop entry does not validate"
exe=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[ -x "$tmp/usr/bin/$exe" ] || fail "desktop entry runs $exe, which the package does not install"
appstreamcli validate --no-net "$tmp/usr/share/metainfo/org.lv4420.Panel.metainfo.xml" >/dev/null ||
  fail "metainfo does not validate"
MANPATH="$tmp/usr/share/man" MANWIDTH=80 man -P cat lv4420ctl 2>/dev/null | grep 'lv4420ctl' >/dev/null ||
  fail "man lv4420ctl"
MANPATH="$tmp/usr/share/man" MANWIDTH=80 man -P cat lv4420-gateway 2>/dev/null | grep 'TSL UMD' >/dev/null ||
  fail "man lv4420-gateway"
bash -c 'source "$1"; COMP_WORDS=(lv4420ctl sta); COMP_CWORD=1; _lv4420ctl; [[ "${COMPREPLY[*]}" == *status* ]]' \
  _ "$tmp/usr/share/bash-completion/completions/lv4420ctl" || fail "bash completion"

if [ "$failed" -gt 0 ]; then
  echo "$failed package check(s) failed"
  exit 1
fi
echo "package checks passed"
echo "$deb"
