#!/usr/bin/env bash
# Installs what is missing, builds, starts the local stand-in back end and
# the app pointed at it. Without a display it runs itself under xvfb-run.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${TESSURO_UNDER_XVFB:-}" ]; then
  bash scripts/install-deps.sh
  echo "No display found: running under xvfb-run."
  TESSURO_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 1600x1000x24" bash "$0" "$@"
fi

bash scripts/install-deps.sh
cmake --preset dev
cmake --build --preset dev --target tessuro tessuro-devserver

build/dev/bin/tessuro-devserver &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
sleep 0.5

if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
build/dev/bin/tessuro "$@"
