#!/bin/sh
# Installs the Debian packages that building ZARN_TOP needs and that are
# missing, then gets out of the way.  The README's commands and .ci/run
# call it first.
#
#   tools/setup-deps.sh demo [PACKAGE...]    the program, the tools, the demo
#   tools/setup-deps.sh tests [PACKAGE...]   the same and all the tests
#
# For the tests it also installs the browser test's node modules
# (puppeteer-core and axe-core, pinned by tests/web/package-lock.json)
# from the npm registry with `npm ci`, when they are not there yet.
#
# Extra PACKAGE names are installed as well (CI passes its own list).  As
# root it runs apt-get itself; otherwise it uses sudo when there is one;
# when neither can, it names the packages and the command to install them
# and fails.
set -eu

usage() {
  echo "usage: $0 demo|tests [PACKAGE...]" >&2
  exit 2
}

[ $# -ge 1 ] || usage
what=$1
shift
# libunistring for the NFC form of EXCLUDE.DAT names; zlib and the VGA
# console font for zarn_preview's pictures and pages; nlohmann-json for
# zarn_site's reading of TOP10.JSON.
demo_packages="cmake g++ make libncurses-dev libunistring-dev zlib1g-dev console-data nlohmann-json3-dev"
case "$what" in
  demo) wanted=$demo_packages ;;
  # GoogleTest for the test programs; tmux for the terminal tests; chattr
  # (e2fsprogs) and setpriv and prlimit (util-linux) for the failure tests;
  # libpng and chromium for the tests of the pages and pictures; python3
  # reads the list data files back; node and npm for the browser test of
  # the site; systemd-analyze (systemd) for the check of the nightly job's
  # units.  A node of another source (with its own npm) is kept: Debian's
  # npm is added only when no npm is there.
  tests)
    wanted="$demo_packages libgtest-dev tmux e2fsprogs util-linux libpng-dev chromium python3 nodejs systemd"
    command -v npm >/dev/null 2>&1 || wanted="$wanted npm" ;;
  *) usage ;;
esac
wanted="$wanted $*"

if ! command -v dpkg-query >/dev/null 2>&1; then
  echo "setup-deps: not a Debian system; make sure these are installed: $wanted" >&2
  exit 0
fi

# The browser test's node modules, once the packages are there.
node_modules() {
  [ "$what" = tests ] || return 0
  web=${0%/*}/../tests/web
  [ -d "$web/node_modules/puppeteer-core" ] && [ -d "$web/node_modules/axe-core" ] && return 0
  if ! command -v npm >/dev/null 2>&1; then
    echo "setup-deps: no npm; the browser test of the site will be skipped" >&2
    return 0
  fi
  echo "setup-deps: npm ci in tests/web" >&2
  # Without the registry (an offline machine) the browser test skips; the
  # rest of the tests need nothing of it.
  (cd "$web" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error >&2) ||
    echo "setup-deps: npm ci failed; the browser test of the site will be skipped" >&2
}

missing=""
for p in $wanted; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    missing="$missing $p"
  fi
done
if [ -z "$missing" ]; then
  node_modules
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  as_root=""
elif command -v sudo >/dev/null 2>&1; then
  as_root="sudo"
else
  echo "setup-deps: these Debian packages are missing:$missing" >&2
  echo "setup-deps: neither root nor sudo is at hand; as root, run:" >&2
  echo "    apt-get update && apt-get install$missing" >&2
  exit 1
fi
echo "setup-deps: installing$missing" >&2
# 32-bit packages (wine32:i386 for the 32-bit Windows build's tests) need
# the i386 architecture known to dpkg.
case "$missing" in
  *:i386*) dpkg --print-foreign-architectures | grep -qx i386 || $as_root dpkg --add-architecture i386 ;;
esac
# shellcheck disable=SC2086  # the names are meant to split
$as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
$as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
node_modules
