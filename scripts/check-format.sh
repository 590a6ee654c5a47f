#!/usr/bin/env bash
# Checks that every C++ file of the project is formatted as .clang-format says.
set -euo pipefail
cd "$(dirname "$0")/.."
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z "*.h" "*.cpp"
else
    find base engine uno filelist scan startup window tools tests bench -name "*.h" -print0 -o -name "*.cpp" -print0
fi | xargs -0 clang-format --dry-run --Werror
echo "format: every C++ file is formatted"
