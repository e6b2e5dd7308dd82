#!/bin/sh
# Builds the libFuzzer targets (clang, ASan + UBSan, build-fuzz/) and runs the named ones side by
# side, one process each, for SECONDS (default 600). Each corpus (tests/fuzz/corpus-<name>, not
# committed) starts from the committed seeds in tests/fuzz/seeds/<name>; logs go to
# build-fuzz/fuzz-logs/<target>.log, findings to build-fuzz/fuzz-findings/.
#   tools/fuzz.sh align_fuzz json_args_fuzz
#   SECONDS_EACH=60 tools/fuzz.sh writer_fuzz
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
[ $# -ge 1 ] || { echo "usage: tools/fuzz.sh <target>_fuzz ..." >&2; exit 2; }
seconds=${SECONDS_EACH:-600}
build=${FUZZ_BUILD_DIR:-build-fuzz}
if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DLINTORA_FUZZ=ON -DLINTORA_BUILD_TESTS=OFF \
    -DLINTORA_BUILD_BENCH=OFF -DLINTORA_BUILD_SHELL=OFF
fi
ninja -C "$build" -j2 "$@"
mkdir -p "$build/fuzz-logs" "$build/fuzz-findings"
pids=
for target in "$@"; do
  name=${target%_fuzz}
  corpus=tests/fuzz/corpus-$name
  mkdir -p "$corpus"
  [ -d "tests/fuzz/seeds/$name" ] && cp -n tests/fuzz/seeds/"$name"/* "$corpus"/ 2>/dev/null || true
  # With -jobs the fuzzing process logs to fuzz-0.log in its working folder: one folder per target.
  # ZIP bombs in docx_fuzz need room, hence the memory limit.
  mkdir -p "$build/fuzz-logs/$name"
  (cd "$build/fuzz-logs/$name" && exec "$root/$build/tests/fuzz/$target" -jobs=1 -workers=1 \
    -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$root/$build/fuzz-findings/$name-" "$root/$corpus") >"$build/fuzz-logs/$target.log" 2>&1 &
  pids="$pids $!"
done
status=0
for pid in $pids; do wait "$pid" || status=1; done
for target in "$@"; do
  echo "== $target"
  grep -hE "stat::number_of_executed_units|stat::peak_rss_mb|cov: .* corp:" "$build/fuzz-logs/$target.log" \
    "$build/fuzz-logs/${target%_fuzz}/fuzz-0.log" 2>/dev/null | tail -3
  ls "$build/fuzz-findings" | grep "^${target%_fuzz}-" || true
done
exit $status
