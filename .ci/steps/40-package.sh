#!/usr/bin/env bash
# The Debian package: built with CPack, its contents checked, unpacked into
# a scratch root, and the unpacked zarn_top run on a copy of the unpacked
# sample installation; its bulletins must match those of the build tree's
# binary.  The manual page must render without a warning, lintian must
# find no error and no warning, and `cmake --install` must lay out the
# same files.
set -euo pipefail
build=build-pkg
cmake -S . -B "$build" -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB >cpack.log 2>&1) || { cat "$build/cpack.log" >&2; exit 1; }
debs=("$build"/zarn-top_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "no single .deb in $build" >&2; exit 1; }
deb=${debs[0]}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() { echo "package check: $*" >&2; exit 1; }

# Control fields: dependencies found by dpkg-shlibdeps, maintainer, section.
field() { dpkg-deb -f "$deb" "$1"; }
field Depends | grep -q 'libc6 (>=' || fail "Depends lacks libc6: $(field Depends)"
# zarn_preview's pictures need zlib, and nothing draws through libansilove.
field Depends | grep -q 'zlib1g' || fail "Depends lacks zlib1g: $(field Depends)"
if field Depends | grep -q 'ansilove'; then fail "Depends names libansilove: $(field Depends)"; fi
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ "$(field Section)" = utils ] || fail "Section is '$(field Section)'"
[ "$(field Package)" = zarn-top ] || fail "Package is '$(field Package)'"
# Every dependency is met on this machine, so the package would install.
IFS=',' read -ra deps <<<"$(field Depends)"
for dep in "${deps[@]}"; do
  read -r name op version <<<"$(tr -d '()' <<<"$dep")"
  have=$(dpkg-query -W -f='${Version}' "$name" 2>/dev/null) || fail "$name not installed"
  [ -z "${op:-}" ] || dpkg --compare-versions "$have" "$op" "$version" ||
    fail "$name $have does not satisfy $op $version"
done

# Contents: the three programs, the manual pages, the nightly job's
# systemd units, the whole sample installation, and nothing of the tests.
dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./|/|' >"$scratch/contents"
examples=/usr/share/zarn_top/examples/sample-bbs
expected=(/usr/bin/zarn_top /usr/bin/zarn_preview /usr/bin/zarn_site /usr/share/man/man1/zarn_top.1.gz
          /usr/share/man/man1/zarn_preview.1.gz /usr/share/man/man1/zarn_site.1.gz
          /usr/lib/systemd/system/zarn-top@.service /usr/lib/systemd/system/zarn-top@.timer
          /usr/share/doc/zarn-top/copyright /usr/share/doc/zarn-top/changelog.gz
          "$examples/ZARN_TOP.CFG" "$examples/EXCLUDE.DAT"
          "$examples/QUORVA/QUORVA.DAT" "$examples/QUORVA/DATA/USERS.DAT")
for key in CALL POST UL DL; do
  for role in HDR MID FTR; do
    for ext in ASC ANS; do expected+=("$examples/TEMPLATES/${key}_${role}.${ext}"); done
  done
done
for path in "${expected[@]}"; do
  grep -qxF "$path" "$scratch/contents" || fail "missing $path"
done
if grep -E 'test|bench|make_sample_bbs|fuzz' "$scratch/contents"; then
  fail "test-only files in the package"
fi

# Unpacked into a scratch root: the binary is a stripped executable for
# this machine and its libraries resolve.
root=$scratch/root
dpkg -x "$deb" "$root"
kind=$(file -b "$root/usr/bin/zarn_top")
[[ $kind == ELF*executable*stripped* ]] || fail "zarn_top is: $kind"
libs=$(ldd "$root/usr/bin/zarn_top")
[[ $libs != *"not found"* ]] || fail "unresolved libraries: $libs"

# Runs the given zarn_top -ALL in a fresh copy of the unpacked examples,
# with no terminal and no input, so the console goes to the log.
run_sample() {
  local binary=$1 dir=$2
  cp -r "$root$examples" "$dir"
  if ! (cd "$dir" && setsid -w "$binary" -ALL </dev/null >"$dir.out" 2>"$dir.log"); then
    cat "$dir.out" "$dir.log" >&2
    fail "$binary -ALL failed"
  fi
}
run_sample "$root/usr/bin/zarn_top" "$scratch/installed"
run_sample "$PWD/$build/zarn_top" "$scratch/built"
for base in TOPCALL TOPPOST TOPUL TOPDL; do
  for ext in ASC ANS; do
    out=$scratch/installed/$base.$ext
    [ -s "$out" ] || fail "$base.$ext missing or empty"
    cmp -s "$out" "$scratch/built/$base.$ext" || fail "$base.$ext differs from the build tree's"
  done
done
[ ! -s "$scratch/installed.out" ] || fail "standard output not empty: $(cat "$scratch/installed.out")"
grep -q 'Creating Top 10 Downloaders : TOPDL.ASC/ANS' "$scratch/installed.log" ||
  fail "no progress lines: $(cat "$scratch/installed.log")"
preview=$("$root/usr/bin/zarn_preview" "$scratch/installed/TOPCALL.ANS")
[[ $preview == *"TOP 10 CALLERS"* ]] || fail "zarn_preview shows no bulletin"
# The unpacked zarn_site publishes the installation's bulletins.  Here it
# ends with 3: run_sample ran zarn_top without -JSON, so there is no
# TOP10.JSON and no list is built (a run with -JSON would give 0).
site_status=0
(cd "$scratch/installed" && "$root/usr/bin/zarn_site" -o "$scratch/site" --title Sample 2>"$scratch/site.log") ||
  site_status=$?
[ "$site_status" -eq 0 ] || [ "$site_status" -eq 3 ] || fail "zarn_site ended with $site_status: $(cat "$scratch/site.log")"
[ -s "$scratch/site/index.html" ] || fail "zarn_site made no index.html"

# The manual pages render without a single warning.
for page in zarn_top zarn_preview zarn_site; do
  warnings=$(zcat "$root/usr/share/man/man1/$page.1.gz" | groff -man -ww -z 2>&1)
  [ -z "$warnings" ] || fail "groff warnings in $page.1: $warnings"
done

# Debian's own checks: not one error or warning (lintian says when it runs
# as root; that line is no finding).
lintian_out=$(lintian --fail-on error,warning "$deb" 2>&1) ||
  fail "lintian: $lintian_out"

# cmake --install puts the same files under any prefix.
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
for path in "${expected[@]}"; do
  [ -f "$prefix${path#/usr}" ] || fail "cmake --install lacks ${path#/usr}"
done

echo "package ok: $(basename "$deb"), $(wc -l <"$scratch/contents") entries, Depends: $(field Depends)"
