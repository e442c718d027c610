#!/usr/bin/env bash
# The Windows build: ZARN_TOP.EXE and zarn_preview.exe cross-compiled with
# mingw-w64 and packed in their release ZIP, the unit tests run under wine,
# and what they make compared byte for byte with what the Linux build
# makes: the sample BBS's eight bulletins, a configuration saved from the
# screen, the error lines and statuses of a missing file, a full disk and
# a read-only bulletin, the lines a console run logs on standard error, a
# first run with no input, bulletins a reader holds open, the previews.
# WINDOWS.TXT's steps are carried out in the wine prefix's C:, NIGHTLY.BAT
# run through cmd.
#
# ZARN_WINDOWS_ARCH=x86 (51-windows-x86.sh) does the same for the 32-bit
# build, under 32-bit wine (a win32 prefix).
set -euo pipefail
root=$PWD
jobs=$(nproc)
arch=${ZARN_WINDOWS_ARCH:-x64}
case "$arch" in
  x64) toolchain=cmake/mingw-w64.cmake build=build-windows winearch=win64 ;;
  x86) toolchain=cmake/mingw-w64-i686.cmake build=build-windows-x86 winearch=win32 ;;
  *) echo "unknown ZARN_WINDOWS_ARCH $arch"; exit 2 ;;
esac
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" >/dev/null
# The program and its unit tests; the helper tools are for Linux.
cmake --build "$build" -j"$jobs" --target zarn_top zarn_preview zarn_unit_tests hold_file >/dev/null
# The release ZIP; its ZARN_TOP.EXE is the one run end to end below.
(cd "$build" && cpack >/dev/null)
rm -rf "$build/zip"
mkdir -p "$build/zip"
(cd "$build/zip" && unzip -q ../zarn-top-*-windows-"$arch".zip)
exe=$(echo "$root/$build"/zip/zarn-top-*/ZARN_TOP.EXE)
[ -f "$exe" ] || { echo "no ZARN_TOP.EXE in the ZIP"; exit 1; }
[ -f "$(dirname "$exe")/examples/sample-bbs/ZARN_TOP.CFG" ] || { echo "no sample BBS in the ZIP"; exit 1; }
preview=$(dirname "$exe")/zarn_preview.exe
[ -f "$preview" ] || { echo "no zarn_preview.exe in the ZIP"; exit 1; }
for doc in WINDOWS.TXT NIGHTLY.BAT ZARN_TOP.TXT LICENCE.TXT GPL-2.TXT; do
  f="$(dirname "$exe")/$doc"
  [ -s "$f" ] || { echo "no $doc in the ZIP"; exit 1; }
  if grep -qv $'\r$' "$f"; then echo "$doc: a line that does not end in CR LF"; exit 1; fi
done
# The 32-bit programs must load on Windows XP: a call that XP's system
# lacks, imported by the program or pulled in by the toolchain's
# libraries, would stop them before they start.  These are the calls of
# Windows Vista and later that a mingw-w64 program may come to import,
# and the system libraries XP has.
if [ "$arch" = x86 ]; then
  vista_calls="GetTickCount64 GetFinalPathNameByHandleA GetFinalPathNameByHandleW
    SetFileInformationByHandle GetFileInformationByHandleEx CreateSymbolicLinkA
    CreateSymbolicLinkW InitializeSRWLock AcquireSRWLockExclusive AcquireSRWLockShared
    ReleaseSRWLockExclusive ReleaseSRWLockShared TryAcquireSRWLockExclusive
    InitializeConditionVariable SleepConditionVariableCS SleepConditionVariableSRW
    WakeConditionVariable WakeAllConditionVariable InitOnceExecuteOnce
    InitOnceBeginInitialize InitOnceComplete FlsAlloc FlsFree FlsGetValue FlsSetValue
    CancelIoEx CreateEventExA CreateEventExW CreateMutexExW CreateSemaphoreExW
    GetLocaleInfoEx LCMapStringEx CompareStringEx GetUserDefaultLocaleName
    GetSystemTimePreciseAsFileTime GetCurrentProcessorNumber GetErrorMode
    SetThreadErrorMode QueryFullProcessImageNameA QueryFullProcessImageNameW
    GetConsoleScreenBufferInfoEx SetConsoleScreenBufferInfoEx GetCurrentConsoleFontEx
    ReOpenFile OpenFileById GetVolumeInformationByHandleW NormalizeString
    IsNormalizedString GetDynamicTimeZoneInformation CopyFile2 CreateFile2"
  xp_dlls="KERNEL32.dll msvcrt.dll USER32.dll ADVAPI32.dll"
  for program in "$exe" "$preview"; do
    imports=$(i686-w64-mingw32-objdump -p "$program" | awk '
      /DLL Name:/ { dll = $3; print "dll " dll; next }
      dll != "" && /^\t[0-9a-f]+\t +[0-9]+ +[A-Za-z_]/ { print "call " $3 }')
    [ -n "$imports" ] || { echo "$(basename "$program"): no imports read"; exit 1; }
    while read -r what name; do
      if [ "$what" = dll ] && ! [[ " $xp_dlls " == *" $name "* ]]; then
        echo "$(basename "$program") imports $name, which Windows XP lacks"; exit 1
      fi
      if [ "$what" = call ] && [[ " $(echo $vista_calls) " == *" $name "* ]]; then
        echo "$(basename "$program") imports $name, which Windows XP lacks"; exit 1
      fi
    done <<<"$imports"
  done
  echo "imports: no call or library that Windows XP lacks"
fi

cmake -S . -B build-windows-ref -DBUILD_TESTING=OFF >/dev/null
cmake --build build-windows-ref -j"$jobs" --target zarn_top zarn_preview make_bench_bbs >/dev/null

# wine's server and prefix first, their output away, or ctest stalls.
export WINEARCH="$winearch" WINEPREFIX="$root/$build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
mkdir -p "$WINEPREFIX"
wineserver -p >/dev/null 2>&1 || true  # one may be running already
wineboot --init >/dev/null 2>&1
user_prefix=""
stop_wine() {
  wineserver -k >/dev/null 2>&1 || true
  [ -z "$user_prefix" ] || as_user wineserver -k >/dev/null 2>&1 || true
  [ -z "${work:-}" ] || umount "$work/full/linux" "$work/full/windows" 2>/dev/null || true
  # A wine prefix takes about 700 MB.
  if [ "${CI:-}" = true ]; then rm -rf "$WINEPREFIX" "$user_prefix"; fi
}
trap stop_wine EXIT

# The console API needs a terminal: script gives the tests a pseudo-terminal.
# ctest's own output stays on it too: wine shows its console there only
# while standard error is a terminal.  The processes on one terminal share
# its console, so the tests of the console itself run one at a time, after
# the others.
console_tests="ConsoleInput|ConsoleScreenBuffer|ConsoleBreak"
run_ctest() {  # log, ctest arguments
  local log=$1; shift
  script -qec "ctest --test-dir $build --output-on-failure $*; echo \$? >$log.status" \
    /dev/null </dev/null | tr -d '\r' | sed 's/\x1b\[[0-9;?]*[a-zA-Z]//g' >"$log"
  grep -E "tests passed|\(Failed\)|\(Timeout\)" "$log" || true
  [ "$(cat "$log.status")" = 0 ] || { tail -n 60 "$log"; exit 1; }
}
run_ctest "$build/ctest.log" -j"$jobs" -E "'$console_tests'"
run_ctest "$build/ctest-console.log" -j1 -R "'$console_tests'"

work="$root/$build/e2e"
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
  # Standard error is no console: it gets every line the console showed,
  # as the Linux build writes them without a terminal, in CR LF.
  if ! cmp -s <(tr -d '\r' <"$2.err") "$1.err"; then
    echo "console: the lines on standard error are not the console's"; fail=1
  fi
  if [ ! -s "$2.err" ] || grep -qv $'\r$' "$2.err"; then echo "console: lines on standard error not in CR LF"; fail=1; fi
}

# A first run on a console with standard input at its end: no wait for
# keys, the folder named on standard error, status 255, nothing saved.
first_run_without_input() {
  rm -f "$1/ZARN_TOP.CFG" "$2/ZARN_TOP.CFG"
  cp "$exe" "$2/ZARN_TOP.EXE"
  run_linux "$1" -ALL
  set +e
  # wine makes a console of its own standard input's terminal, so cmd
  # gives the program NUL as input on that console.
  (cd "$2" && timeout 60 script -qec "wine cmd /c 'ZARN_TOP.EXE -ALL <NUL >windows.out 2>windows.err'; echo \$? >'$2.status'" \
     /dev/null </dev/null >/dev/null)
  mv "$2/windows.out" "$2.out"; mv "$2/windows.err" "$2.err"
  rm -f "$2/ZARN_TOP.EXE"
  # The screen stays on the console.
  grep -q "Configuration" "$2.err" && { echo "first run without input: the screen went to standard error"; fail=1; }
  set -e
  [ -s "$2.status" ] || { echo "first run without input: no end within 60 s"; echo hung >"$2.status"; fail=1; }
  grep -q "^No ZARN_TOP.CFG found in " "$2.err" || { echo "first run without input: the folder not named"; fail=1; }
  grep -q "^\^C" "$2.err" || { echo "first run without input: no ^C on standard error"; fail=1; }
}

# hold_file.exe holds a file open with a share mode for some milliseconds,
# in the background (its process id in holder, a local of the caller);
# this waits up to 10 s for the ready file it makes once it holds it.
start_holder() {  # file share-mode milliseconds ready-file what
  rm -f "$4"
  wine "$root/$build/hold_file.exe" "$(winepath -w "$1")" "$2" "$3" "$(winepath -w "$4")" \
    </dev/null >/dev/null 2>&1 &
  holder=$!
  for _ in $(seq 1 100); do [ -e "$4" ] && break; sleep 0.1; done
  [ -e "$4" ] || { echo "$5: the holder did not start"; fail=1; }
}

# A caller reading a bulletin: the BBS holds TOPCALL.ASC open for 3 s with
# each share mode.  The run waits and then replaces it: the same
# bulletins as the Linux build's.  Held past the 30 s bound, the last
# bulletin is refused with the reader's error and kept, the earlier ones
# whole.
held_bulletin() {  # share-mode linux windows
  local mode=$1 holder; shift
  cp examples/sample-bbs/TEMPLATES/CALL_HDR.ASC "$1/TOPCALL.ASC"
  cp examples/sample-bbs/TEMPLATES/CALL_HDR.ASC "$2/TOPCALL.ASC"
  start_holder "$2/TOPCALL.ASC" "$mode" 3000 "$2.ready" "held $mode"
  all_without_console "$1" "$2"
  wait "$holder" || true
}
held_read() { held_bulletin read "$@"; }
held_read_write() { held_bulletin readwrite "$@"; }
held_all() { held_bulletin all "$@"; }
held_too_long() {
  local holder
  cp examples/sample-bbs/TEMPLATES/DL_HDR.ASC "$2/TOPDL.ASC"
  start_holder "$2/TOPDL.ASC" read 45000 "$2.ready" "held too long"
  run_linux "$1" -ALL
  local started=$SECONDS
  set +e
  (cd "$2" && wine "$exe" -ALL </dev/null >"$2.out" 2>"$2.err")
  echo $? >"$2.status"
  set -e
  wait "$holder" || true
  [ $((SECONDS - started)) -ge 29 ] || { echo "held too long: refused after $((SECONDS - started)) s, before the bound"; fail=1; }
  grep -q "^Runtime error 032" "$2.out" || { echo "held too long: no run-time error 32"; fail=1; }
  cmp -s "$2/TOPDL.ASC" examples/sample-bbs/TEMPLATES/DL_HDR.ASC || { echo "held too long: TOPDL.ASC changed"; fail=1; }
  # What the comparison expects: the run failed at TOPDL.ASC, the
  # bulletins before it are the Linux build's.
  for f in TOPCALL TOPPOST TOPUL; do
    for e in ASC ANS; do cmp -s "$1/$f.$e" "$2/$f.$e" || { echo "held too long: $f.$e differs"; fail=1; }; done
  done
  cp "$2/TOPDL.ASC" "$1/TOPDL.ASC"; rm -f "$1/TOPDL.ANS"
  cp "$2.out" "$1.out"; cp "$2.status" "$1.status"
  [ -e "$2/TOPDL.ANS" ] && cp "$2/TOPDL.ANS" "$1/TOPDL.ANS"
  return 0
}

# WINDOWS.TXT's steps at C:\QUORVA\TOP of the wine prefix: unzip, the
# templates copied, EXCLUDE.DAT, the first run's screen (keys from
# standard input here), then NIGHTLY.BAT through cmd: its dated log holds
# the progress lines and it ends with ZARN_TOP's status, 3 once the BBS's
# folder is gone.
windows_guide() {
  local c="$WINEPREFIX/drive_c" top
  rm -rf "$c/QUORVA"
  mkdir -p "$c/QUORVA/TOP" "$c/QUORVA/TEXT"
  cp -r examples/sample-bbs/QUORVA/. "$c/QUORVA/"
  # The BBS's own QUORVA.DAT names its data folder in full.
  printf '\x0fC:\\QUORVA\\DATA\\' | dd of="$c/QUORVA/QUORVA.DAT" bs=1 seek=82 conv=notrunc 2>/dev/null
  top="$c/QUORVA/TOP"
  (cd "$top" && unzip -q -j "$root/$build"/zarn-top-*-windows-"$arch".zip '*/ZARN_TOP.EXE' '*/NIGHTLY.BAT' '*/WINDOWS.TXT' &&
     unzip -q "$root/$build"/zarn-top-*-windows-"$arch".zip '*/examples/*' && mv zarn-top-*/examples . && rmdir zarn-top-*)
  local status
  (cd "$top" && wine cmd /c 'xcopy /e /i /q examples\sample-bbs\TEMPLATES TEMPLATES' </dev/null >/dev/null 2>&1)
  printf 'Marta Zarnecki\r\nDaniel Okafor\r\n' >"$top/EXCLUDE.DAT"
  # ! keeps C:\QUORVA\, # gets TEMPLATES\ after the current folder, A to
  # D the BBS's text folder.
  set +e
  (cd "$top" && printf '#TEMPLATES\\\r%s' \
     "$(for k in A:TOPCALL B:TOPPOST C:TOPUL D:TOPDL; do printf '%s%s%s\r' "${k%%:*}" "$(printf '\b%.0s' $(seq 1 ${#k}))" "C:\\QUORVA\\TEXT\\${k#*:}"; done)q" |
     wine "$top/ZARN_TOP.EXE" -CONFIG >/dev/null 2>&1)
  (cd "$top" && wine cmd /c NIGHTLY.BAT </dev/null >/dev/null 2>&1)
  status=$?
  set -e
  [ "$status" = 0 ] || { echo "guide: NIGHTLY.BAT ended with $status"; fail=1; }
  local log
  log=$(echo "$top"/LOGS/ZARN_TOP-*.LOG)
  [ -f "$log" ] || { echo "guide: no dated log in LOGS"; fail=1; return 0; }
  grep -qF 'Creating Top 10 Downloaders : C:\QUORVA\TEXT\TOPDL.ASC/ANS' "$log" || { echo "guide: no progress lines in the log"; fail=1; }
  # The Linux build on the same files (drive C: a folder of that name)
  # with the ZARN_TOP.CFG the screen saved: the same bulletins.
  local l="$work/guide-linux"
  rm -rf "$l" && mkdir -p "$l/C:/QUORVA/TOP" "$l/C:/QUORVA/TEXT"
  cp -r "$c/QUORVA/DATA" "$c/QUORVA/QUORVA.DAT" "$l/C:/QUORVA/"
  cp -r "$top/TEMPLATES" "$l/C:/QUORVA/TOP/"
  cp "$top/EXCLUDE.DAT" "$top/ZARN_TOP.CFG" "$l/"
  (cd "$l" && "$root/build-windows-ref/zarn_top" -ALL </dev/null >/dev/null 2>&1) || { echo "guide: the Linux build failed on the same files"; fail=1; }
  for f in TOPCALL TOPPOST TOPUL TOPDL; do
    for e in ASC ANS; do
      [ -s "$c/QUORVA/TEXT/$f.$e" ] || { echo "guide: no $f.$e in C:\QUORVA\TEXT"; fail=1; }
      cmp -s "$c/QUORVA/TEXT/$f.$e" "$l/C:/QUORVA/TEXT/$f.$e" || { echo "guide: $f.$e is not the Linux build's"; fail=1; }
    done
  done
  mv "$c/QUORVA/DATA" "$c/QUORVA/DATA.away"
  mv "$c/QUORVA/QUORVA.DAT" "$c/QUORVA/QUORVA.away"
  set +e
  (cd "$top" && wine cmd /c NIGHTLY.BAT </dev/null >/dev/null 2>&1)
  status=$?
  set -e
  [ "$status" = 2 ] || { echo "guide: NIGHTLY.BAT without QUORVA.DAT ended with $status, not 2"; fail=1; }
  grep -q "ZARN_TOP -ALL ended with status 2" "$log" || { echo "guide: the failure not in the log"; fail=1; }
  return 0
}

all_without_console() {
  run_linux "$1" -ALL
  set +e
  (cd "$2" && wine "$exe" -ALL </dev/null >"$2.out" 2>"$2.err")
  echo $? >"$2.status"
  set -e
  # The same but for the host paths in parentheses in the lines that name
  # a failed file, which are each host's own.
  if ! cmp -s <(sed 's/ ([^()]*)//' "$1.err") <(tr -d '\r' <"$2.err" | sed 's/ ([^()]*)//'); then
    echo "plain: messages on standard error differ"; fail=1
  fi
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

# A generated USERS.DAT of 5,000 users (15 buffers) and EXCLUDE.DAT of 300
# names: the scan reads the buffers on two threads with positioned reads.
# With a cut record at its end: 100 after the first progress line.
generated_users() {  # linux windows [extra bytes]
  rm -rf "$work/generated"
  "$root/build-windows-ref/make_bench_bbs" "$work/generated" 5000 300 >/dev/null
  for dir in "$1" "$2"; do
    cp "$work/generated/QUORVA/DATA/USERS.DAT" "$dir/QUORVA/DATA/USERS.DAT"
    cp "$work/generated/EXCLUDE.DAT" "$dir/EXCLUDE.DAT"
    [ -z "${3:-}" ] || head -c "$3" /dev/zero >>"$dir/QUORVA/DATA/USERS.DAT"
  done
}
many_users() {
  generated_users "$1" "$2"
  all_without_console "$1" "$2"
}
many_users_cut() {
  generated_users "$1" "$2" 100
  all_without_console "$1" "$2"
}

# The configuration screen with plain keys, on a terminal (tmux) for Linux
# and on wine's console for Windows: bar length, bulletin names, save.
# (wine's console on a terminal loses Home and End, so they are left out.)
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
  # Esc ends an edit as Enter does; Left moves into the text.
  tmux -L zarn-windows send-keys -t 0 b
  wait_screen "Poster File  : TOPPOST" || return 0
  tmux -L zarn-windows send-keys -t 0 -l "Y"
  tmux -L zarn-windows send-keys -t 0 Escape
  wait_screen "TOPPOSTY" || return 0
  tmux -L zarn-windows send-keys -t 0 c
  wait_screen "Uploaders File   : TOPUL" || return 0
  tmux -L zarn-windows send-keys -t 0 Left
  tmux -L zarn-windows send-keys -t 0 -l "W"
  tmux -L zarn-windows send-keys -t 0 Enter
  wait_screen "TOPUWL" || return 0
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
  if ! cmp -s "$2.err" <(tr -d '\r' <"$3.err"); then echo "keys: the screen's text on standard error differs"; fail=1; fi
}
config_without_console() { keys_without_console '7aX\rq' "$@"; }
input_ends_at_screen() { keys_without_console '7' "$@"; }

# A full disk while the first bulletin is written: 101 at its write, the
# old files kept.  A small tmpfs is the disk (root only).
disk_full() {
  local d
  for d in "$1" "$2"; do
    mv "$d" "$d.files"
    mkdir "$d"
    if ! mount -t tmpfs -o size=256k tmpfs "$d" 2>/dev/null; then
      rmdir "$d"; mv "$d.files" "$d"; echo "disk full: skipped (no tmpfs can be mounted here)"
      echo skipped | tee "$1.status" >"$2.status"
      : >"$1.out"; : >"$2.out"
      return 0
    fi
    cp -r "$d.files/." "$d/" && rm -rf "$d.files"
    dd if=/dev/zero of="$d/FILLER" bs=1k 2>/dev/null || true
  done
  all_without_console "$1" "$2"
  rm -f "$1/FILLER" "$2/FILLER"
}

# Run by an ordinary user, for whom a file without write permission is
# read-only (wine run as root writes it all the same): a read-only bulletin
# is refused with 5 and kept.
as_user() {  # command...
  setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME="$user_prefix" WINEPREFIX="$user_prefix" "$@"
}
read_only_bulletin() {
  cp examples/sample-bbs/TEMPLATES/CALL_HDR.ASC "$1/TOPCALL.ASC"
  cp examples/sample-bbs/TEMPLATES/CALL_HDR.ASC "$2/TOPCALL.ASC"
  chmod a-w "$1/TOPCALL.ASC" "$2/TOPCALL.ASC"
  chown -R nobody:nogroup "$1" "$2"
  set +e
  (cd "$1" && as_user "$root/build-windows-ref/zarn_top" -ALL </dev/null >"$1.out" 2>"$1.err")
  echo $? >"$1.status"
  (cd "$2" && as_user wine "$exe" -ALL </dev/null >"$2.out" 2>"$2.err")
  echo $? >"$2.status"
  set -e
  cmp -s "$2/TOPCALL.ASC" examples/sample-bbs/TEMPLATES/CALL_HDR.ASC || { echo "read-only: TOPCALL.ASC changed"; fail=1; }
  grep -q "^Runtime error 005" "$2.out" || { echo "read-only: no run-time error 5"; fail=1; }
}

compare_run console all_on_console
compare_run screen config_on_console
compare_run keys config_without_console
compare_run break break_at_screen
compare_run keysend input_ends_at_screen
compare_run plain all_without_console
compare_run noinput first_run_without_input
compare_run heldread held_read
compare_run heldreadwrite held_read_write
compare_run heldall held_all
compare_run heldtoolong held_too_long
windows_guide

# zarn_preview.exe on the eight bulletins: the terminal text, the HTML
# pages, the pictures and the plain ANSI are the Linux build's, byte for
# byte.
for f in "$work/console/windows"/TOP*.A??; do
  for format in "" --html --png --ansi; do
    wine "$preview" $format "$(winepath -w "$f")" </dev/null >"$work/preview.windows" 2>/dev/null ||
      { echo "zarn_preview.exe $format $(basename "$f") failed"; fail=1; }
    "$root/build-windows-ref/zarn_preview" $format "$f" </dev/null >"$work/preview.linux" 2>/dev/null
    cmp -s "$work/preview.linux" "$work/preview.windows" ||
      { echo "zarn_preview.exe $format $(basename "$f"): not the Linux build's output"; fail=1; }
  done
done
compare_run nosysdir missing_system_dir
compare_run nousers missing_user_file
compare_run manyusers many_users
compare_run manyuserscut many_users_cut
compare_run full disk_full
umount "$work/full/linux" "$work/full/windows" 2>/dev/null || true
if [ "$(cat "$work/full/windows.status")" != skipped ] && ! grep -q "^Runtime error 101" "$work/full/windows.out"; then
  echo "disk full: no run-time error 101"; fail=1
fi

# nobody must reach the programs (a clone under /root cannot be reached).
if setpriv --reuid=nobody --regid=nogroup --clear-groups \
     test -r "$exe" -a -x "$root/build-windows-ref/zarn_top" -a -r "$root/$build/zarn_unit_tests.exe" \
     2>/dev/null; then
  user_prefix="$root/$build/wineprefix-nobody"
  rm -rf "$user_prefix" && mkdir -p "$user_prefix" && chown nobody:nogroup "$user_prefix"
  as_user wineserver -p >/dev/null 2>&1 || true
  as_user wineboot --init >/dev/null 2>&1
  compare_run readonly read_only_bulletin
  # The unit tests of the files, for whom read-only files are read-only.
  as_user wine "$root/$build/zarn_unit_tests.exe" --gtest_filter='WindowsFiles.*' </dev/null \
    >"$work/files-as-user.log" 2>&1 || { tail -n 30 "$work/files-as-user.log"; fail=1; }
  grep -q "SKIPPED" "$work/files-as-user.log" && { echo "files as an ordinary user: a test skipped"; fail=1; }
else
  echo "read-only: skipped (nobody cannot run the programs here)"
fi

for f in TOPCALL TOPPOST TOPUL TOPDL; do
  for e in ASC ANS; do
    [ -s "$work/console/windows/$f.$e" ] || { echo "no $f.$e from ZARN_TOP.EXE"; fail=1; }
  done
done
[ "$fail" = 0 ] && echo "Windows: the eight bulletins are the Linux build's, byte for byte"
exit "$fail"
