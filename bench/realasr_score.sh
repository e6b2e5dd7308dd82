#!/usr/bin/env bash
# Scores both alignment modes and the plain-diff baseline on the real speech-recognition cases and
# prints their figures side by side: CER after the default selection, errors undone, false changes
# and ad-libs changed per group of cases, and errors undone per error type. Builds nothing.
#
# Usage: bench/realasr_score.sh [scorer options, e.g. --only aishell1_espnet_a]
# Environment: REALASR_DIR (default ../shared/realasr-dev beside the project), LINTORA_CMD (default
# build/src/app/lintora-cmd or build/src/lib/lintora-cmd), BUILD_DIR (default build).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cases_dir="${REALASR_DIR:-$root/../shared/realasr-dev}"
build_dir="${BUILD_DIR:-$root/build}"

cmd="${LINTORA_CMD:-}"
if [ -z "$cmd" ]; then
  for c in "$build_dir/src/app/lintora-cmd" "$build_dir/src/lib/lintora-cmd"; do
    if [ -x "$c" ]; then cmd="$c"; break; fi
  done
fi
if [ -z "$cmd" ] || [ ! -x "$cmd" ]; then
  echo "realasr_score: no lintora-cmd under $build_dir (build the target lintora-cmd first)" >&2
  exit 1
fi
if [ ! -f "$cases_dir/score_real.py" ]; then
  echo "realasr_score: no scorer in $cases_dir (set REALASR_DIR)" >&2
  exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The cases may be read-only (CI): the baseline's npm package goes into a private copy.
scorer_dir="$cases_dir"
if [ ! -d "$cases_dir/node_modules/diff-match-patch" ]; then
  cp -r "$cases_dir" "$work/realasr"
  chmod -R u+w "$work/realasr"
  (cd "$work/realasr" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
  scorer_dir="$work/realasr"
fi

python3 "$scorer_dir/score_real.py" --cmd "$cmd" --json "$work/exact.json" "$@" >/dev/null
python3 "$scorer_dir/score_real.py" --cmd "$cmd" --mode robust --json "$work/robust.json" "$@" >/dev/null
python3 "$scorer_dir/score_real.py" --naive --json "$work/naive.json" "$@" >/dev/null

python3 - "$work" <<'EOF'
import json, os, sys
work = sys.argv[1]
runs = [("exact", "exact.json"), ("robust", "robust.json"), ("plain diff", "naive.json")]
data = {name: json.load(open(os.path.join(work, f))) for name, f in runs}

def pct(a, b):
    return 100.0 * a / b if b else 0.0

def figures(g):
    return (pct(g["ed_after"], g["ref_chars"]), pct(g["errors_fixed"], g["errors"]),
            g["false_changes"], g["correct_lines"], g["adlib_changed"], g["adlibs"])

groups = [("all cases", {n: d["total"] for n, d in data.items()})]
for k, g in enumerate(data["robust"]["groups"]):
    groups.append((g["case"], {n: d["groups"][k] for n, d in data.items()}))

print(f"{'group':46} {'CER before':>10}  " + "  ".join(f"{n:>32}" for n, _ in runs))
print(f"{'':46} {'':>10}  " + "  ".join(f"{'CER after  undone  false  ad-libs':>32}" for _ in runs))
for label, per in groups:
    first = per["robust"]
    cells = []
    for n, _ in runs:
        cer, undone, false, correct, adc, adl = figures(per[n])
        cells.append(f"{cer:6.3f}% {undone:6.1f}% {false:4d}/{correct:<5d} {adc:3d}/{adl:<3d}")
    print(f"{label[:46]:46} {pct(first['ed_before'], first['ref_chars']):9.2f}%  " + "  ".join(f"{c:>32}" for c in cells))

print()
print("errors undone by type:")
types = sorted(data["robust"]["by_type"])
print(f"{'type':16}" + "".join(f"{n:>14}" for n, _ in runs))
for t in types:
    row = ""
    for n, _ in runs:
        fixed, total = data[n]["by_type"].get(t, [0, 0])
        row += f"{pct(fixed, total):13.1f}%"
    print(f"{t:16}{row}")
EOF
