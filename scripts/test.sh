#!/usr/bin/env bash
# Sets up and builds Tessaly, then runs every test. The office tests start their own
# headless LibreOffice with a private profile; the window tests use Qt's offscreen platform.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cd build
ctest --output-on-failure -j"$(nproc)"
