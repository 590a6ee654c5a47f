#!/usr/bin/env bash
# Installs the Debian packages Tessaly needs (only those missing) and builds it into build/.
# Safe to run again: it installs nothing twice and rebuilds only what changed.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
    g++ cmake ninja-build                    # the build
    qt6-base-dev                             # window, widgets, settings
    libreoffice-calc                         # the office suite that does the spreadsheet work
    libreoffice-dev libreoffice-dev-common   # its C++ runtime libraries and cppumaker
    libgtest-dev libgmock-dev                # the tests
    xvfb xauth fonts-liberation2             # windows without a screen, and the window's fonts
    xdotool                                  # clicks and keys for the end-to-end test
    desktop-file-utils                       # the check of the desktop entry
    clang-format                             # the format check of the tests
    help2man                                 # the manual page of tessaly-join, from its --help
    bash-completion                          # the test of tessaly-join's completion
    appstream lintian                        # the checks of the metainfo and of the package
    dpkg-dev file                            # the dependencies CPack finds for the package
)

missing=()
for package in "${PACKAGES[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    sudo=()
    if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -q
    "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# TESSALY_WARNINGS_AS_ERRORS=ON (as CI runs it) makes every compiler warning an error.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTESSALY_WARNINGS_AS_ERRORS="${TESSALY_WARNINGS_AS_ERRORS:-OFF}" >/dev/null
cmake --build build -j"$(nproc)"
