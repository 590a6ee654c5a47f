#!/usr/bin/env bash
# Times adding the joined rows to an existing workbook (tessaly-join --append) against joining
# that workbook and the same files into a new one, which writes the same rows, end to end as a
# user runs them, in interleaved rounds on the same suite profile: the ratio of each round's
# pair, their median and spread.
set -euo pipefail

usage() {
    cat <<EOF
Usage: $0 [-n FILES] [-r ROWS] [-b ROWS] [-k ROUNDS] [--keep]
  -n FILES    number of files to join (default 30)
  -r ROWS     data rows per sheet of each file, below the header (default 200)
  -b ROWS     data rows of the workbook added to (default 20000)
  -k ROUNDS   rounds of each side (default 5)
  --keep      keep the temporary folder
Environment: BUILD_DIR (default: the source tree's build folder).
EOF
}

files=30 rows=200 base_rows=20000 rounds=5 keep=0
while [[ $# -gt 0 ]]; do
    case "$1" in
        -n) files=$2; shift 2 ;;
        -r) rows=$2; shift 2 ;;
        -b) base_rows=$2; shift 2 ;;
        -k) rounds=$2; shift 2 ;;
        --keep) keep=1; shift ;;
        -h|--help) usage; exit 0 ;;
        *) usage >&2; exit 2 ;;
    esac
done

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
build=${BUILD_DIR:-$root/build}
cmake --build "$build" -j2 --target tessaly-join tessaly_sheet_mover >/dev/null

work=$(mktemp -d /tmp/tessaly-append-bench.XXXXXX)
cleanup() {
    if [[ $keep -eq 1 ]]; then echo "kept $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

echo "== making $files files of 1 sheet x $rows rows, and a workbook of $base_rows rows"
python3 "$here/make-bench-files.py" "$work/files" --count "$files" --sheets 1 --rows "$rows"
python3 "$here/make-bench-files.py" "$work/base" --count 1 --sheets 1 --rows "$base_rows"
inputs=("$work"/files/bench-*.ods)
seed=$(echo "$work"/base/bench-*.ods)
export XDG_CACHE_HOME=$work/cache

# One timed run of the command; prints its wall seconds.
timed() {
    local started
    started=$(date +%s.%N)
    "$@" >/dev/null 2>>"$work/runs.err"
    awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "%.3f", b - a }'
}
new_join() {
    timed "$build/bin/tessaly-join" -q --header-rows 1 -o "$work/new.ods" "$seed" "${inputs[@]}"
}
append() {
    cp "$seed" "$work/added.ods"
    timed "$build/bin/tessaly-join" -q --append --header-rows 1 -o "$work/added.ods" "${inputs[@]}"
}

# The first runs make the suite's profile; they are not counted.
new_join >/dev/null
append >/dev/null
ratios=() news=() appends=()
for ((round = 1; round <= rounds; round++)); do
    # Which side goes first alternates, so that a drift of the machine falls on both.
    if ((round % 2)); then
        n=$(new_join)
        a=$(append)
    else
        a=$(append)
        n=$(new_join)
    fi
    news+=("$n") appends+=("$a")
    ratios+=("$(awk -v a="$a" -v n="$n" 'BEGIN { printf "%.3f", a / n }')")
    echo "round $round: new $n s, append $a s, append/new ${ratios[-1]}"
done

# median MIN MAX of the numbers given.
summary() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 }
    END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
          printf "%.3f (%.3f to %.3f)", m, v[1], v[NR] }'; }
echo
echo "== $rounds rounds, median (min to max)"
echo "new join:        $(summary "${news[@]}") s"
echo "append:          $(summary "${appends[@]}") s"
echo "append/new:      $(summary "${ratios[@]}")"
