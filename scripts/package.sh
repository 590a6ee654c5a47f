#!/usr/bin/env bash
# Builds the Debian package of Tessaly with CPack's DEB generator, from what `cmake --install`
# installs, into build/package/tessaly_VERSION_ARCH.deb, and prints its path last.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
rm -f build/package/tessaly_*.deb
(cd build && cpack --config CPackConfig.cmake >/dev/null)
deb=(build/package/tessaly_*.deb)
[[ -f ${deb[0]} ]] || {
    echo "package: CPack made no package" >&2
    exit 1
}
echo "$(pwd)/${deb[0]}"
