#!/usr/bin/env bash
# Checks that the parts depend on each other only downwards:
#  1. what each folder may include of the project (by the folder an include names);
#  2. that tessaly-join and every library but the window's link neither Qt Gui nor Qt Widgets
#     (read from CMake's own dependency graph of the build folder, default build/).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
failed=0

# Each top-level folder is one layer; a layer may include only its own headers and those of the
# layers listed before it (some only a few named headers of one). The engine never knows the
# suite's implementation, and the sheet mover, which runs inside the suite, includes nothing of
# the program but its own folder and the engine's placement rule.
declare -A allowed=(
    [base]="base"
    [engine]="base engine"
    [uno]="base engine uno"
    [uno/sheetmover]="uno/sheetmover engine/BlockPlacement.h"
    [filelist]="base filelist"
    [scan]="base filelist/FileListView.h filelist/PathCleanup.h filelist/DropFolderScan.h scan"
    [startup]="base startup engine/SuitePresence.h filelist scan"
    [window]="base engine uno filelist scan startup window"
    [tools]="base engine uno filelist scan tools"
    [bench]="base engine uno filelist scan tools bench"
)
# Every folder that holds C++ files is a layer of the table: a new folder must say where it stands.
while IFS= read -r folder; do
    [[ -n ${allowed[$folder]+set} || $folder == tests || $folder == tests/* ]] && continue
    [[ $folder == */* && -n ${allowed[${folder%%/*}]+set} && $folder != uno/sheetmover ]] && continue
    echo "layering: $folder/ holds C++ files but is no layer of scripts/check-layers.sh" >&2
    failed=1
done < <(git ls-files '*.h' '*.cpp' 2>/dev/null | xargs -r -n1 dirname | sort -u)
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
for target in tessaly-join tessaly_join_command tessaly_base tessaly_startup tessaly_engine \
              tessaly_uno tessaly_filelist_interface tessaly_filelist tessaly_scan; do
    if reaches "$target" | grep -qxE 'Qt6::(Gui|Widgets)'; then
        echo "layering: $target links Qt Gui or Widgets; only the window may" >&2
        failed=1
    fi
done

if ((failed)); then exit 1; fi
echo "layering: every part depends only on the parts below it"
