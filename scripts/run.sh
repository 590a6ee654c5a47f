#!/usr/bin/env bash
# Sets up and builds Tessaly, then starts it: the window where there is a display, otherwise
# tessaly-join on the example documents, writing joined.ods into the current folder.
set -euo pipefail
here=$(pwd)
cd "$(dirname "$0")/.."
bash scripts/setup.sh

if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" && -x build/bin/tessaly ]]; then
    exec build/bin/tessaly
fi
examples=("$PWD"/examples/*.ods)
exec build/bin/tessaly-join -o "$here/joined.ods" "${examples[@]}"
