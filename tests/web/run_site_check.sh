#!/bin/sh
# Publishes the sample BBS as a site and opens it in Debian's chromium
# (site_check.mjs).  Arguments: the folder of the built programs, the
# source tree, a scratch folder.  Status 77 (skipped) with the reason when
# node, the node modules of tests/web or chromium are missing.
set -eu
bin=$1 src=$2 work=$3
web=$src/tests/web
command -v node >/dev/null 2>&1 || { echo "skipped: node is not installed (tools/setup-deps.sh tests)"; exit 77; }
[ -d "$web/node_modules/puppeteer-core" ] && [ -d "$web/node_modules/axe-core" ] ||
  { echo "skipped: no node modules in $web (tools/setup-deps.sh tests runs npm ci there)"; exit 77; }
chromium=${CHROMIUM:-$(command -v chromium || true)}
[ -n "$chromium" ] || { echo "skipped: chromium is not installed (tools/setup-deps.sh tests)"; exit 77; }

rm -rf "$work"
mkdir -p "$work/www"
cp -r "$src/examples/sample-bbs" "$work/bbs"
cd "$work/bbs"
"$bin/zarn_top" -ALL -JSON </dev/null >/dev/null 2>"$work/zarn_top.log"
"$bin/zarn_site" -o "$work/www/top" --title "Zarnwood Station BBS" --url https://bbs.example.org/top
exec env CHROMIUM="$chromium" node "$web/site_check.mjs" "$work/www/top" "$work/bbs"
