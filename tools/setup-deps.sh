#!/bin/sh
# Installs the Debian packages that building ZARN_TOP needs and that are
# missing, then gets out of the way.  The README's commands and .ci/run
# call it first.
#
#   tools/setup-deps.sh demo [PACKAGE...]    the program, the tools, the demo
#   tools/setup-deps.sh tests [PACKAGE...]   the same and all the tests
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
case "$what" in
  # libunistring for the NFC form of EXCLUDE.DAT names; libansilove and the
  # VGA console font for zarn_preview's pictures and pages.
  demo) wanted="cmake g++ make libncurses-dev libunistring-dev libansilove-dev console-data" ;;
  # GoogleTest for the test programs; tmux for the terminal tests; chattr
  # (e2fsprogs) and setpriv and prlimit (util-linux) for the failure tests;
  # libpng and chromium for the tests of the pages and pictures.
  tests) wanted="cmake g++ make libncurses-dev libunistring-dev libansilove-dev console-data libgtest-dev tmux e2fsprogs util-linux libpng-dev chromium" ;;
  *) usage ;;
esac
wanted="$wanted $*"

if ! command -v dpkg-query >/dev/null 2>&1; then
  echo "setup-deps: not a Debian system; make sure these are installed: $wanted" >&2
  exit 0
fi

missing=""
for p in $wanted; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    missing="$missing $p"
  fi
done
[ -n "$missing" ] || exit 0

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
# shellcheck disable=SC2086  # the names are meant to split
$as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
$as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
