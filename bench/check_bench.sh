#!/usr/bin/env bash
# Whole lintora-check run (parse, align, word pass, apply, export, every report, review list) on the
# two-hour programme of align_bench, against the bare kv_run_align call through lintora-cmd on the same
# subtitles and script, both in robust mode. Prints both times (best and median of RUNS) and the ratio.
#
#   cmake --build build -j2 --target align_bench lintora-cmd lintora-check && bash bench/check_bench.sh
#   BUILD_DIR=build RUNS=5 bash bench/check_bench.sh
set -euo pipefail
BUILD_DIR=${BUILD_DIR:-build}
RUNS=${RUNS:-3}
BENCH="$BUILD_DIR/bench/align_bench"
CMD="$BUILD_DIR/src/lib/lintora-cmd"
[ -x "$CMD" ] || CMD="$BUILD_DIR/src/app/lintora-cmd"
CHECK="$BUILD_DIR/src/check/lintora-check"
for f in "$BENCH" "$CMD" "$CHECK"; do
  [ -x "$f" ] || { echo "missing $f: build align_bench, lintora-cmd and lintora-check first" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The programme: align_bench's input 1 (about 2,000 subtitles read from a 40,000-character script),
# written as an SRT file and a TXT script through the program's own commands.
"$BENCH" 1 "$work/args.json"
node -e '
  const fs = require("fs");
  const [dir] = process.argv.slice(1);
  const a = JSON.parse(fs.readFileSync(dir + "/args.json", "utf8"));
  fs.writeFileSync(dir + "/srt.json", JSON.stringify({ subtitles: a.subtitles, path: dir + "/programme.srt", format: "SRT" }));
  fs.writeFileSync(dir + "/txt.json", JSON.stringify({ path: dir + "/programme.txt", content: a.source }));
  a.opts = { flag_punct: true, mode: "robust" };
  fs.writeFileSync(dir + "/align.json", JSON.stringify(a));
' "$work"
"$CMD" kv_export_subtitle < "$work/srt.json" > /dev/null
"$CMD" kv_write_text_file < "$work/txt.json" > /dev/null
lines=$(grep -c -- '-->' "$work/programme.srt")

now_ms() { date +%s%3N; }
# Prints "best median" in milliseconds of RUNS runs of the command.
measure() {
  local times=()
  for _ in $(seq "$RUNS"); do
    local t0 t1
    t0=$(now_ms)
    "$@" > /dev/null 2>&1 || [ $? -eq 1 ]
    t1=$(now_ms)
    times+=($((t1 - t0)))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{ v[NR] = $1 } END { print v[1], v[int((NR + 1) / 2)] }'
}

align_cmd() { "$CMD" kv_run_align < "$work/align.json"; }
check_cmd() {
  "$CHECK" "$work/programme.srt" --script "$work/programme.txt" --out "$work/out" \
    --report csv,html,docx,json --jobs 1 --quiet
}

read -r align_best align_median < <(measure align_cmd)
read -r check_best check_median < <(measure check_cmd)

echo "two-hour programme: $lines subtitles, robust mode, $RUNS runs each"
printf '  bare kv_run_align (lintora-cmd):      best %6d ms, median %6d ms\n' "$align_best" "$align_median"
printf '  whole lintora-check (all reports):    best %6d ms, median %6d ms\n' "$check_best" "$check_median"
awk -v c="$check_median" -v a="$align_median" 'BEGIN { printf "  ratio (median): %.2fx (target below 3x)\n", c / a }'
