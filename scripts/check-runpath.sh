#!/usr/bin/env bash
# Checks that no program or library built in the build folder (default build/) looks for
# libraries where the user stands: every entry of its run path must be an absolute folder or
# one named from the program's own ($ORIGIN). An empty entry, or a relative one, is read by the
# loader from the current folder, so that a library planted there would run as the user.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
failed=0
checked=0

while IFS= read -r -d '' file; do
    [[ $(head -c4 "$file" | od -An -c | tr -d ' ') == '177ELF' ]] || continue
    checked=$((checked + 1))
    while IFS= read -r path; do
        # An empty entry shows as a leading or trailing colon, or two in a row.
        IFS=: read -r -a entries <<<"$path:"
        [[ $path == :* || $path == *: || $path == *::* || -z $path ]] && {
            echo "runpath: $file: an empty entry in [$path]" >&2
            failed=1
        }
        for entry in "${entries[@]}"; do
            [[ -z $entry || $entry == /* || $entry == '$ORIGIN'* || $entry == '${ORIGIN}'* ]] &&
                continue
            echo "runpath: $file: the relative entry '$entry' in [$path]" >&2
            failed=1
        done
    done < <(readelf -d "$file" 2>/dev/null | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]$/\2/p')
done < <(find "$build" -path "$build/CMakeFiles" -prune -o -type f \
    \( -perm -u+x -o -name '*.so' -o -name '*.so.*' \) -print0)

if ((checked == 0)); then
    echo "runpath: no program found in $build" >&2
    exit 1
fi
((failed)) && exit 1
echo "runpath: no program of $build looks for libraries in the current folder ($checked checked)"
