#!/usr/bin/env bash
# Takes the picture of the Tessaly window shown in the README: starts Tessaly in a virtual
# display with a fresh home (fresh settings, a fresh LibreOffice profile), loads the sample
# files with "Load Sample/Example Files", and saves the window alone as docs/main-window.png
# (or the file given). Ends everything it started: Tessaly, the LibreOffice Tessaly started,
# and the virtual display.
set -euo pipefail
cd "$(dirname "$0")/.."
output=${1:-docs/main-window.png}
[[ "$output" = /* ]] || output="$PWD/$output"

if [[ -z "${TESSALY_SCREENSHOT_DISPLAY:-}" ]]; then
    if [[ -d build ]]; then
        cmake --build build --target tessaly grab_window >/dev/null
    else
        bash scripts/setup.sh
    fi
    exec xvfb-run -a -s "-screen 0 1280x1024x24" \
        env TESSALY_SCREENSHOT_DISPLAY=1 bash "$0" "$output"
fi

# From here on, inside the virtual display. Tessaly starts its LibreOffice on TESSALY_PIPE when
# that is given, else on the user's usual pipe.
pipe="${TESSALY_PIPE:-tessaly-$(id -u)}"
home=$(mktemp -d)
tessaly=""

# The LibreOffice accepting on Tessaly's pipe with our home: the one Tessaly started here.
suite_processes() {
    local entry pid
    for entry in /proc/[0-9]*; do
        pid=${entry#/proc/}
        tr '\0' '\n' 2>/dev/null <"$entry/cmdline" | grep -q "^--accept=pipe,name=$pipe;" || continue
        tr '\0' '\n' 2>/dev/null <"$entry/environ" | grep -qx "HOME=$home" && echo "$pid"
    done
    return 0
}

clean_up() {
    if [[ -n "$tessaly" ]]; then
        kill "$tessaly" 2>/dev/null || true
        wait "$tessaly" 2>/dev/null || true
    fi
    local pids
    pids=$(suite_processes)
    if [[ -n "$pids" ]]; then
        kill $pids 2>/dev/null || true
        for _ in $(seq 50); do
            [[ -z "$(suite_processes)" ]] && break
            sleep 0.2
        done
        pids=$(suite_processes)
        [[ -z "$pids" ]] || kill -9 $pids 2>/dev/null || true
    fi
    rm -rf "$home"
}
trap clean_up EXIT

# Runs of the window test and of this script on the same pipe take turns; a LibreOffice already
# on the pipe belongs to someone else and is left alone.
exec 9>"${TMPDIR:-/tmp}/tessaly-window-$pipe.lock"
flock -w 120 9 || { echo "screenshot.sh: another run holds the window lock" >&2; exit 1; }
for entry in /proc/[0-9]*; do
    if tr '\0' '\n' 2>/dev/null <"$entry/cmdline" | grep -q "^--accept=pipe,name=$pipe;"; then
        echo "screenshot.sh: a LibreOffice already accepts on the pipe $pipe; close it first" >&2
        exit 1
    fi
done

TESSALY_PIPE="$pipe" HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" \
    XDG_DATA_HOME="$home/.local/share" build/bin/tessaly 2>/dev/null &
tessaly=$!

# Tessaly's visible windows, all or those whose title matches the pattern.
windows() { xdotool search --all --onlyvisible --pid "$tessaly" ${1:+--name "$1"} 2>/dev/null || true; }
# Waits up to $1 seconds for the command given after it to print something, and prints it.
wait_for() {
    local seconds=$1 found
    shift
    for _ in $(seq $((seconds * 5))); do
        found=$("$@")
        if [[ -n "$found" ]]; then echo "$found"; return 0; fi
        sleep 0.2
    done
    return 1
}
other_window() { windows "$1" | grep -vx "$window" | head -n 1 || true; }
only_main() { [[ "$(windows)" == "$window" ]] && echo yes || true; }

window=$(wait_for 90 windows '^Tessaly$' | head -n 1) || { echo "screenshot.sh: no Tessaly window" >&2; exit 1; }

# "Load Sample/Example Files", then No to opening the samples folder.
xdotool mousemove --window "$window" 400 230 click 1
question=$(wait_for 30 other_window '^Tessaly$') || { echo "screenshot.sh: no question box" >&2; exit 1; }
xdotool windowfocus "$question" key Escape
wait_for 30 only_main >/dev/null || { echo "screenshot.sh: the question did not close" >&2; exit 1; }

# The pointer off the window, so that no button is lit and no tip shows.
xdotool mousemove 0 0
sleep 1
mkdir -p "$(dirname "$output")"
build/bin/grab_window "$window" "$output"
echo "$output"
