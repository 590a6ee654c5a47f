#!/usr/bin/env bash
# Builds tessaly_scan_bench, makes a folder tree of empty files, and times the folder walk
# (CollectFolderTreeFiles, every file matched) beside `find DIR -type f | wc -l` on the same
# tree, after one untimed find has brought the tree into the cache.
#
# The tree goes to a temporary folder that is removed at the end (-K keeps it).
set -euo pipefail

usage() {
    cat <<EOF
Usage: $0 [-d FOLDERS] [-n FILES] [-k ROUNDS] [-K]
  -d FOLDERS  folders below the starting folder (default 2000), ten to a parent, breadth-first
  -n FILES    files in each of those folders (default 10)
  -k ROUNDS   rounds of each side, median reported (default 7)
  -K          keep the temporary folder
Environment: BUILD_DIR (default: the source tree's build folder).
EOF
}

folders=2000 files=10 rounds=7 keep=0
while getopts "d:n:k:Kh" option; do
    case $option in
        d) folders=$OPTARG ;;
        n) files=$OPTARG ;;
        k) rounds=$OPTARG ;;
        K) keep=1 ;;
        h) usage; exit 0 ;;
        *) usage >&2; exit 2 ;;
    esac
done

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build}
echo "== building tessaly_scan_bench in $build"
[[ -f $build/CMakeCache.txt ]] || cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j2 --target tessaly_scan_bench >/dev/null

work=$(mktemp -d /tmp/tessaly-scan-bench.XXXXXX)
cleanup() { if [[ $keep -eq 1 ]]; then echo "kept $work"; else rm -rf "$work"; fi; }
trap cleanup EXIT
tree=$work/tree

echo "== making $folders folders with $files files each in $tree"
python3 - "$tree" "$folders" "$files" <<'PY'
import os, sys
tree, folders, files = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
os.makedirs(tree)
# Names in mixed case and with several extensions, so the listing has real sorting to do.
kinds = ["Report {:04d}.ods", "data-{:04d}.xlsx", "notes {:04d}.txt", "Budget_{:04d}.ODS"]
made, level = 0, [tree]
while made < folders:
    below = []
    for parent in level:
        for k in range(10):
            if made == folders:
                break
            folder = os.path.join(parent, ("Folder" if k % 2 else "folder") + f" {made:04d}")
            os.mkdir(folder)
            for f in range(files):
                open(os.path.join(folder, kinds[f % 4].format(made * files + f)), "w").close()
            below.append(folder)
            made += 1
    level = below
PY

find "$tree" -type f | wc -l >/dev/null
echo "== find -type f | wc -l, $rounds rounds"
# The children's usage gives processor time finer than /usr/bin/time's 10 ms steps (sh and wc
# included); the peak resident set is find's own, where /usr/bin/time is there to tell it.
read -r count find_wall find_cpu < <(python3 - "$tree" "$rounds" <<'PY'
import resource, statistics, subprocess, sys, time
tree, rounds = sys.argv[1], int(sys.argv[2])
walls = []
for _ in range(rounds):
    start = time.perf_counter()
    out = subprocess.run(["sh", "-c", 'find "$1" -type f | wc -l', "sh", tree],
                         capture_output=True, text=True, check=True).stdout
    walls.append((time.perf_counter() - start) * 1000)
usage = resource.getrusage(resource.RUSAGE_CHILDREN)
cpu = (usage.ru_utime + usage.ru_stime) * 1000 / rounds
print(out.strip(), f"{statistics.median(walls):.1f}", f"{cpu:.1f}")
PY
)
find_kb=-
if [[ -x /usr/bin/time ]]; then
    /usr/bin/time -f '%M' -o "$work/find-peak" find "$tree" -type f >/dev/null
    find_kb=$(cat "$work/find-peak")
fi

declare -A wall cpu peak before
for yield in none events; do
    echo "== tessaly_scan_bench --yield $yield, $rounds rounds"
    "$build/bin/tessaly_scan_bench" --rounds "$rounds" --yield "$yield" "$tree" \
        | tee "$work/bench-$yield"
    field() { awk -v re="$1" '$0 ~ re { print $NF; exit }' "$work/bench-$yield"; }
    found=$(field '^files ')
    [[ $found -eq $count ]] || echo "!! the walk found $found files, find $count"
    wall[$yield]=$(field '^median ms')
    cpu[$yield]=$(field '^median cpu ms')
    before[$yield]=$(field '^peak kB before walk')
    peak[$yield]=$(field '^peak kB [0-9]')
done

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1fx", a / b }'; }
row() { printf '%-28s %9s %9s %9s %9s %16s\n' "$@"; }
echo
echo "== summary: $count files in $folders folders (+ the starting folder)"
row "" "wall ms" "vs find" "cpu ms" "vs find" "peak RSS kB"
row "find -type f | wc -l" "$find_wall" "" "$find_cpu" "" "$find_kb"
for yield in none events; do
    row "walk, yield $yield" "${wall[$yield]}" "$(ratio "${wall[$yield]}" "$find_wall")" \
        "${cpu[$yield]}" "$(ratio "${cpu[$yield]}" "$find_cpu")" \
        "${peak[$yield]} (${before[$yield]} before)"
done
cat <<EOF

Times are medians of $rounds rounds on a warm cache (find's processor time is the rounds'
mean). find's figures are of whole processes, start included; the walk's are of
CollectFolderTreeFiles alone, inside a started program, with every path kept in a list as the
file list keeps them. cpu is user + system time, which other load on the machine disturbs less
than the wall clock. Peak RSS is the largest resident set: find's own (/usr/bin/time), and the
walk program's, with its peak before the first walk (Qt started) in brackets.
EOF
