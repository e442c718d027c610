#!/usr/bin/env bash
# Every fuzz target for a short time (FUZZ_SECONDS, 20 by default) from its
# seed corpus, under AddressSanitizer and UndefinedBehaviorSanitizer.  A
# crash, a sanitizer report, a leak or a hang fails the step; the input that
# did it is left in build-fuzz/artifacts/.
set -euo pipefail
seconds="${FUZZ_SECONDS:-20}"
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DZARN_FUZZ=ON \
  -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j"$(nproc)" >/dev/null
# The targets work in a scratch folder of their own, so every path given
# to them is absolute.
root="$PWD"
mkdir -p build-fuzz/artifacts
failed=0
for src in fuzz/*_fuzz.cc; do
  name="$(basename "$src" .cc)"
  work="$root/build-fuzz/corpus-work/$name"
  rm -rf "$work" && mkdir -p "$work"
  # New inputs go to the work folder; the committed seeds stay as they are.
  if build-fuzz/fuzz/"$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -artifact_prefix="$root/build-fuzz/artifacts/$name-" "$work" "$root/fuzz/corpus/$name" \
       > build-fuzz/"$name".log 2>&1; then
    echo "$name: $(grep -Eo '^Done [0-9]+ runs' build-fuzz/"$name".log || echo done)"
  else
    echo "$name: FAILED"
    grep -E 'ERROR|SUMMARY|runtime error|Test unit written' build-fuzz/"$name".log | head -n 10
    failed=1
  fi
done
exit "$failed"
