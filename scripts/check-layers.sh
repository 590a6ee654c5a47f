#!/usr/bin/env bash
# Checks that the parts depend on each other only downwards:
#  1. what each folder may include of the project (by the folder an include names);
#  2. that tessaly-join and every library but the window's link neither Qt Gui nor Qt Widgets
#     (read from CMake's own dependency graph of the build folder, default build/).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
failed=0

# Folder: the project folders its files may include from.
declare -A allowed=(
    [app/shared]="app/shared"
    [engine]="app/shared engine"
    [filelist]="app/shared filelist"
    [scan]="app/shared filelist/FileListView.h filelist/PathCleanup.h filelist/DropFolderScan.h scan"
    [app/startup]="app/shared app/startup engine/SuitePresence.h filelist scan"
    [tools]="app/shared engine filelist scan tools"
    [bench]="app/shared engine filelist scan tools bench"
)
for folder in "${!allowed[@]}"; do
    while IFS=: read -r file line include; do
        ok=0
        for prefix in ${allowed[$folder]}; do
            [[ $include == "$prefix" || $include == "$prefix"/* ]] && ok=1
        done
        if ((!ok)); then
            echo "layering: $file:$line includes \"$include\", which $folder/ may not use" >&2
            failed=1
        fi
    done < <(grep -rnoE '^#include "[^"]+"' --include='*.h' --include='*.cpp' "$folder" \
                 | sed -E 's/#include "([^"]+)"$/\1/')
done

graph=$(mktemp -d)
trap 'rm -rf "$graph"' EXIT
cmake --graphviz="$graph/deps.dot" "$build" >/dev/null
# Every "A -> B" edge of the graph, then everything each target reaches.
sed -nE 's@.*// (.+) -> (.+)$@\1 \2@p' "$graph/deps.dot" >"$graph/edges"
reaches() {
    awk -v start="$1" '
        { next_of[$1] = next_of[$1] " " $2 }
        END {
            queue[1] = start; seen[start] = 1; n = 1
            for (i = 1; i <= n; i++) {
                k = split(next_of[queue[i]], to, " ")
                for (j = 1; j <= k; j++) if (!(to[j] in seen)) { seen[to[j]] = 1; queue[++n] = to[j] }
            }
            for (t in seen) print t
        }' "$graph/edges"
}
for target in tessaly-join tessaly_join_command tessaly_shared tessaly_startup tessaly_engine \
              tessaly_uno tessaly_filelist_interface tessaly_filelist tessaly_scan; do
    if reaches "$target" | grep -qxE 'Qt6::(Gui|Widgets)'; then
        echo "layering: $target links Qt Gui or Widgets; only the window may" >&2
        failed=1
    fi
done

if ((failed)); then exit 1; fi
echo "layering: every part depends only on the parts below it"
