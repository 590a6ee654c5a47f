#!/usr/bin/env bash
# Builds what it needs, makes the spreadsheet files, and times the join two ways: inside one
# running suite against a bare open-and-close of the same files (tessaly_join_bench), and
# end to end as a user runs it (tessaly-join, suite start and save included).
#
# Everything it writes, the suites' profiles and tessaly-join's cache included, goes to one
# temporary folder that is removed at the end (--keep leaves it).
set -euo pipefail

usage() {
    cat <<EOF
Usage: $0 [-n FILES] [-s SHEETS] [-r ROWS] [-k ROUNDS] [--keep]
  -n FILES    number of files to join (default 100)
  -s SHEETS   sheets per file (default 3)
  -r ROWS     data rows per sheet, below the header (default 200)
  -k ROUNDS   rounds of each side in tessaly_join_bench, median reported (default 3)
  --keep      keep the temporary folder (files, logs, joined output)
Environment: BUILD_DIR (default: the source tree's build folder).
EOF
}

files=100 sheets=3 rows=200 rounds=3 keep=0
while [[ $# -gt 0 ]]; do
    case "$1" in
        -n) files=$2; shift 2 ;;
        -s) sheets=$2; shift 2 ;;
        -r) rows=$2; shift 2 ;;
        -k) rounds=$2; shift 2 ;;
        --keep) keep=1; shift ;;
        -h|--help) usage; exit 0 ;;
        *) usage >&2; exit 2 ;;
    esac
done

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
build=${BUILD_DIR:-$root/build}

if [[ ! -x /usr/bin/time ]]; then
    echo "== installing /usr/bin/time (Debian package 'time')"
    sudo=()
    [[ $(id -u) -ne 0 ]] && sudo=(sudo)
    "${sudo[@]}" apt-get install -y -q time >/dev/null
fi

echo "== building"
if [[ ! -f $build/build.ninja && ! -f $build/Makefile ]]; then
    cmake -S "$root" -B "$build" -G Ninja >/dev/null
fi
cmake --build "$build" -j2 --target tessaly_join_bench tessaly-join tessaly_sheet_mover >/dev/null

work=$(mktemp -d /tmp/tessaly-bench.XXXXXX)
cleanup() {
    # Only suites that use a profile inside our folder are ours to stop.
    local pid
    for pid in $(pgrep -f -- "UserInstallation=file://$work" || true); do
        kill "$pid" 2>/dev/null || true
    done
    if [[ $keep -eq 1 ]]; then echo "kept $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

echo "== making $files files ($sheets sheets of 1 + $rows rows) in $work/files"
started=$(date +%s.%N)
python3 "$here/make-bench-files.py" "$work/files" --count "$files" --sheets "$sheets" --rows "$rows"
made=$(awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')
inputs=("$work"/files/bench-*.ods)

echo "== tessaly_join_bench: bare open+close against join, $rounds rounds each, one suite"
bench_rc=0
"$build/bin/tessaly_join_bench" --rounds "$rounds" --profile "$work/bench-profile" \
    --program "$build/bin/tessaly-join" --cache "$work/end-to-end-cache" "${inputs[@]}" \
    | tee "$work/bench.txt" || bench_rc=$?

# /usr/bin/time reports the largest resident set of tessaly-join AND of the children it has
# reaped, so its figure is soffice.bin's as soon as the suite outgrows tessaly-join. Each
# process's own peak is therefore read from /proc while it runs; VmHWM only grows, so the
# last reading before it exits is its peak, give or take the final 100 ms. The readings use
# shell builtins and look the processes up only until found: with two cores, a sampler that
# starts programs every few milliseconds slows the very run it watches.
peak_of() {  # peak_of PID VARIABLE: raises VARIABLE to PID's VmHWM (kB)
    local key value rest
    declare -n peak=$2
    while read -r key value rest; do
        if [[ $key == VmHWM: ]]; then
            if ((value > peak)); then peak=$value; fi
            return
        fi
    done 2>/dev/null <"/proc/$1/status" || true
}

# run_join LABEL: one end-to-end run; sets wall, time_rss, join_rss, suite_rss, join_rc and
# join_fail.
run_join() {
    local label=$1 out=$work/joined-$1.ods
    XDG_CACHE_HOME=$work/cache /usr/bin/time -v -o "$work/time-$label.txt" \
        "$build/bin/tessaly-join" -o "$out" "${inputs[@]}" \
        >"$work/join-$label.out" 2>"$work/join-$label.err" &
    local timer=$! jpid="" spid=""
    join_rss=0 suite_rss=0
    while kill -0 "$timer" 2>/dev/null; do
        [[ -n $jpid ]] || jpid=$(pgrep -P "$timer" -x tessaly-join || true)
        if [[ -n $jpid ]]; then
            peak_of "$jpid" join_rss
            # The suite may be started twice: it asks for a restart after making a new profile.
            [[ -n $spid && -e /proc/$spid ]] || spid=$(pgrep -P "$jpid" -x soffice.bin || true)
            spid=${spid%%$'\n'*}
            [[ -z $spid ]] || peak_of "$spid" suite_rss
        fi
        sleep 0.1
    done
    join_rc=0
    wait "$timer" || join_rc=$?
    wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {
                          n = split($2, t, ":"); s = 0
                          for (i = 1; i <= n; i++) s = s * 60 + t[i]
                          print s }' "$work/time-$label.txt")
    time_rss=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time-$label.txt")
    join_fail=$(grep -c '^tessaly-join: ' "$work/join-$label.err" || true)
    printf '%s: %s s, exit %s, %s failures reported, output %s bytes\n' "$label" "$wall" \
        "$join_rc" "$join_fail" "$(stat -c %s "$out" 2>/dev/null || echo none)"
    if [[ $join_rc -ne 0 ]]; then
        grep -m3 -e '^tessaly-join:' "$work/join-$label.err" \
            | sed 's/^/    /'
    fi
}

echo "== tessaly-join end to end (XDG_CACHE_HOME=$work/cache)"
run_join first-run
first=("$wall" "$join_rss" "$suite_rss" "$time_rss" "$join_rc" "$join_fail")
run_join kept-profile
again=("$wall" "$join_rss" "$suite_rss" "$time_rss" "$join_rc" "$join_fail")

# The first number on the first line of tessaly_join_bench's summary that matches a pattern.
field() {
    awk -v re="$1" '$0 ~ re {
                        for (i = 1; i <= NF; i++) if ($i ~ /^[0-9.]+$/) { print $i; exit }
                    }' "$work/bench.txt"
}
mb() { if [[ ${1:-0} -gt 0 ]]; then echo $(($1 / 1024)); else echo "-"; fi; }

row() { printf '%-42s %8s %9s %13s %12s %10s %5s %8s\n' "$@"; }
echo
echo "== summary: $files files x $sheets sheets x $((rows + 1)) rows = $(field '^rows ') rows" \
     "(files made in $made s)"
row "" "wall s" "join/bare" "tessaly-join" "soffice.bin" \
    "time -v" "exit" "failures"
row "" "" "" "own MB" "MB" "MB" "" ""
row "one suite: bare open+close, median" \
    "$(field '^bare open')" "" "" "" "" "" ""
row "one suite: JoinRun, median" \
    "$(field '^join +[0-9]')" "$(field '^join /')" "" "" "" "$bench_rc" "$(field '^join failures')"
row "one suite: save the joined .ods, median" \
    "$(field '^save as')" "" "" "" "" "" ""
print_run() {  # print_run LABEL WALL JOIN_KB SUITE_KB TIME_KB EXIT FAILURES
    row "$1" "$2" "" "$(mb "$3")" "$(mb "$4")" "$(mb "$5")" "$6" "$7"
}
print_run "tessaly-join end to end, new profile" "${first[@]}"
print_run "tessaly-join end to end, kept profile" "${again[@]}"
cat <<EOF

Memory is the peak resident set size. "tessaly-join own" and "soffice.bin" are each process's
own peak (VmHWM read from /proc while it runs). "time -v" is /usr/bin/time's maximum resident
set size, which covers tessaly-join together with the soffice.bin it started and reaped:
it is the larger of the two, not their sum and not tessaly-join alone.
End-to-end wall time includes starting the suite, the join, saving the .ods and stopping
the suite.
EOF
[[ $bench_rc -eq 0 && ${first[4]} -eq 0 && ${again[4]} -eq 0 ]]
