#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/check-layers.sh
cmake --preset dev
cmake --build --preset dev
# Every benchmark is built (not run), so none stops compiling unnoticed.
cmake --build --preset dev --target benchmarks

export QT_QPA_PLATFORM=offscreen
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
ctest --preset dev "$@"
