#!/usr/bin/env bash
# Sets up and builds Tessaly, checks that the parts depend only downwards and that the code is
# formatted, then runs every test (among them the check that no built program looks for
# libraries in the current folder): the fast ones on their own, the office tests against a
# headless LibreOffice each starts with a private profile, the window in Qt's offscreen
# platform and, with a real suite, under a virtual display, and the real program end to end;
# then the Debian package, built, installed, used and purged again.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/check-layers.sh build
bash scripts/check-format.sh
cd build
ctest --output-on-failure -j"$(nproc)"
cd ..
bash scripts/test-package.sh
