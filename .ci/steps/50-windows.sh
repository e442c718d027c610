#!/usr/bin/env bash
# The Windows build: ZARN_TOP.EXE cross-compiled with mingw-w64, its unit
# tests run under wine, and the sample BBS's eight bulletins made by
# ZARN_TOP.EXE -ALL compared byte for byte with those of the Linux build.
set -euo pipefail
root=$PWD
jobs=$(nproc)
cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake >/dev/null
# The program and its unit tests; the helper tools are for Linux.
cmake --build build-windows -j"$jobs" --target zarn_top zarn_unit_tests >/dev/null
# The release ZIP; its ZARN_TOP.EXE is the one run end to end below.
(cd build-windows && cpack >/dev/null)
rm -rf build-windows/zip
mkdir -p build-windows/zip
(cd build-windows/zip && unzip -q ../zarn-top-*-windows-x64.zip)
exe=$(echo "$root"/build-windows/zip/zarn-top-*/ZARN_TOP.EXE)
[ -f "$exe" ] || { echo "no ZARN_TOP.EXE in the ZIP"; exit 1; }
[ -f "$(dirname "$exe")/examples/sample-bbs/ZARN_TOP.CFG" ] || { echo "no sample BBS in the ZIP"; exit 1; }
cmake -S . -B build-windows-ref -DBUILD_TESTING=OFF >/dev/null
cmake --build build-windows-ref -j"$jobs" --target zarn_top >/dev/null

# wine's server and prefix first, their output away, or ctest stalls.
export WINEPREFIX="$root/build-windows/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
mkdir -p "$WINEPREFIX"
wineserver -p >/dev/null 2>&1 || true  # one may be running already
wineboot --init >/dev/null 2>&1
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT

# The console API needs a terminal: script gives the tests a pseudo-terminal.
# ctest's own output stays on it too: wine shows its console there only
# while standard error is a terminal.  The processes on one terminal share
# its console, so the tests of the console itself run one at a time, after
# the others.
console_tests="ConsoleInput|ConsoleScreenBuffer|ConsoleBreak"
run_ctest() {  # log, ctest arguments
  local log=$1; shift
  script -qec "ctest --test-dir build-windows --output-on-failure $*; echo \$? >$log.status" \
    /dev/null </dev/null | tr -d '\r' | sed 's/\x1b\[[0-9;?]*[a-zA-Z]//g' >"$log"
  grep -E "tests passed|\(Failed\)|\(Timeout\)" "$log" || true
  [ "$(cat "$log.status")" = 0 ] || { tail -n 60 "$log"; exit 1; }
}
run_ctest build-windows/ctest.log -j"$jobs" -E "'$console_tests'"
run_ctest build-windows/ctest-console.log -j1 -R "'$console_tests'"

work="$root/build-windows/e2e"
fail=0
# Same files, same status, same standard output on both hosts; "console"
# runs the Windows program on a console, "plain" without one.
compare_run() {
  local name=$1; shift
  rm -rf "$work/$name"
  mkdir -p "$work/$name"
  cp -r examples/sample-bbs "$work/$name/linux"
  cp -r examples/sample-bbs "$work/$name/windows"
  "$@" "$work/$name/linux" "$work/$name/windows"
  local linux_status windows_status
  linux_status=$(cat "$work/$name/linux.status")
  windows_status=$(cat "$work/$name/windows.status")
  if [ "$linux_status" != "$windows_status" ]; then
    echo "$name: exit status $windows_status on Windows, $linux_status on Linux"; fail=1
  fi
  if ! cmp -s "$work/$name/linux.out" "$work/$name/windows.out"; then
    echo "$name: standard output differs"; fail=1
  fi
  if ! diff -r "$work/$name/linux" "$work/$name/windows" >/dev/null; then
    echo "$name: files differ:"; diff -rq "$work/$name/linux" "$work/$name/windows" || true; fail=1
  fi
}

run_linux() {  # dir args...
  local dir=$1; shift
  set +e
  (cd "$dir" && "$root/build-windows-ref/zarn_top" "$@" </dev/null >"$dir.out" 2>"$dir.err")
  echo $? >"$dir.status"
  set -e
}

all_on_console() {
  run_linux "$1" -ALL
  set +e
  (cd "$2" && script -qec "wine '$exe' -ALL >'$2.out' 2>'$2.err'; echo \$? >'$2.status'" \
     /dev/null </dev/null >/dev/null)
  set -e
  # On a console nothing goes to standard error.
  if [ -s "$2.err" ]; then echo "console: messages went to standard error"; fail=1; fi
}

all_without_console() {
  run_linux "$1" -ALL
  set +e
  (cd "$2" && wine "$exe" -ALL </dev/null >"$2.out" 2>"$2.err")
  echo $? >"$2.status"
  set -e
  if ! cmp -s "$1.err" "$2.err"; then echo "plain: messages on standard error differ"; fail=1; fi
}

# QUORVA.DAT's directory missing: its error lines and status 3.
missing_system_dir() {
  rm -rf "$1/QUORVA" "$2/QUORVA"
  all_without_console "$1" "$2"
}

# USERS.DAT missing: the run-time error line on standard output.
missing_user_file() {
  rm -f "$1/QUORVA/DATA/USERS.DAT" "$2/QUORVA/DATA/USERS.DAT"
  all_without_console "$1" "$2"
}

# The configuration screen with plain keys, on a terminal (tmux) for Linux
# and on wine's console for Windows: bar length, a bulletin name, save.
wait_screen() {  # text
  for _ in $(seq 1 150); do
    tmux -L zarn-windows capture-pane -p -t 0 2>/dev/null | grep -qF -- "$1" && return 0
    sleep 0.2
  done
  echo "screen: no \"$1\""; fail=1; return 1
}
screen_run() {  # dir command
  rm -f "$1.status"
  tmux -L zarn-windows kill-server 2>/dev/null || true
  tmux -L zarn-windows new-session -d -x 80 -y 25 -c "$1" "$2 >'$1.out'; echo \$? >'$1.status'"
  wait_screen "Enter Command" || return 0
  tmux -L zarn-windows send-keys -t 0 7
  wait_screen "Length          : 40" || return 0
  tmux -L zarn-windows send-keys -t 0 a
  wait_screen "Callers File     : TOPCALL" || return 0
  tmux -L zarn-windows send-keys -t 0 -l "X"
  tmux -L zarn-windows send-keys -t 0 Enter
  wait_screen "TOPCALLX" || return 0
  tmux -L zarn-windows send-keys -t 0 q
  for _ in $(seq 1 150); do [ -s "$1.status" ] && break; sleep 0.2; done
  tmux -L zarn-windows kill-server 2>/dev/null || true
}
config_on_console() {
  screen_run "$1" "'$root/build-windows-ref/zarn_top' -CONFIG"
  screen_run "$2" "wine '$exe' -CONFIG"
  cmp -s "$1/ZARN_TOP.CFG" examples/sample-bbs/ZARN_TOP.CFG && { echo "screen: nothing saved"; fail=1; }
  return 0
}

# Ctrl-C at the screen after a change: "^C", status 255, nothing saved.
break_run() {  # dir command
  rm -f "$1.status"
  tmux -L zarn-windows kill-server 2>/dev/null || true
  tmux -L zarn-windows new-session -d -x 80 -y 25 -c "$1" "$2 >'$1.out'; echo \$? >'$1.status'; sleep 5"
  wait_screen "Enter Command" || return 0
  tmux -L zarn-windows send-keys -t 0 7
  wait_screen "Length          : 40" || return 0
  tmux -L zarn-windows send-keys -t 0 C-c
  for _ in $(seq 1 150); do [ -s "$1.status" ] && break; sleep 0.2; done
  wait_screen "^C" || true
  tmux -L zarn-windows kill-server 2>/dev/null || true
}
break_at_screen() {
  break_run "$1" "'$root/build-windows-ref/zarn_top' -CONFIG"
  break_run "$2" "wine '$exe' -CONFIG"
  cmp -s "$2/ZARN_TOP.CFG" examples/sample-bbs/ZARN_TOP.CFG || { echo "break: ZARN_TOP.CFG changed"; fail=1; }
  return 0
}

# Keys from standard input without a console; its end at the screen saves
# nothing and ends with 255.
keys_without_console() {  # keys linux-dir windows-dir
  set +e
  (cd "$2" && printf "$1" | "$root/build-windows-ref/zarn_top" -CONFIG >"$2.out" 2>"$2.err")
  echo $? >"$2.status"
  (cd "$3" && printf "$1" | wine "$exe" -CONFIG >"$3.out" 2>"$3.err")
  echo $? >"$3.status"
  set -e
  if ! cmp -s "$2.err" "$3.err"; then echo "keys: the screen's text on standard error differs"; fail=1; fi
}
config_without_console() { keys_without_console '7aX\rq' "$@"; }
input_ends_at_screen() { keys_without_console '7' "$@"; }

compare_run console all_on_console
compare_run screen config_on_console
compare_run keys config_without_console
compare_run break break_at_screen
compare_run keysend input_ends_at_screen
compare_run plain all_without_console
compare_run nosysdir missing_system_dir
compare_run nousers missing_user_file
for f in TOPCALL TOPPOST TOPUL TOPDL; do
  for e in ASC ANS; do
    [ -s "$work/console/windows/$f.$e" ] || { echo "no $f.$e from ZARN_TOP.EXE"; fail=1; }
  done
done
[ "$fail" = 0 ] && echo "Windows: the eight bulletins are the Linux build's, byte for byte"
exit "$fail"
