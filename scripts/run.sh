#!/usr/bin/env bash
# Installs what is missing, builds, starts the local stand-in back end and
# the app pointed at it. Without a display it runs itself under xvfb-run;
# without a secret service it starts one (gnome-keyring, private D-Bus session).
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

server="" bus_pid="" keyring_pid="" secrets_runtime="" run_config=""
cleanup() {
  for pid in $server $keyring_pid $bus_pid; do kill "$pid" 2>/dev/null || true; done
  if [ -n "$run_config" ]; then rm -f "$run_config"; fi
  if [ -n "$secrets_runtime" ]; then rm -rf "$secrets_runtime"; fi
}
trap cleanup EXIT

# The app keeps its sign-in in the desktop's secret service. Where there is
# none it keeps it in memory only, so run one for this session: gnome-keyring
# on a private D-Bus session, its keyring in build/dev/keyring/ under an empty
# password (nobody is there to answer a password prompt).
secret_service_running() {
  [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] &&
    dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q true
}

start_private_secret_service() {
  local keyring_home="$PWD/build/dev/keyring" out bus
  secrets_runtime=$(mktemp -d)  # the bus and the keyring's sockets
  mkdir -p "$keyring_home" && chmod 700 "$keyring_home"
  if ! out=$(env -u GNOME_KEYRING_CONTROL XDG_RUNTIME_DIR="$secrets_runtime" XDG_DATA_HOME="$keyring_home" \
    dbus-daemon --session --fork --print-address=1 --print-pid=1 --address="unix:path=$secrets_runtime/bus"); then
    echo "dbus-daemon did not start; the sign-in will not survive a restart of the app." >&2
    return
  fi
  bus=$(sed -n 1p <<<"$out")
  bus_pid=$(sed -n 2p <<<"$out")
  # A bare newline on standard input is the empty password.
  echo | env -u GNOME_KEYRING_CONTROL DBUS_SESSION_BUS_ADDRESS="$bus" XDG_RUNTIME_DIR="$secrets_runtime" \
    XDG_DATA_HOME="$keyring_home" gnome-keyring-daemon --foreground --unlock --components=secrets \
    >/dev/null 2>"$secrets_runtime/keyring.log" &
  keyring_pid=$!
  for _ in $(seq 50); do
    if DBUS_SESSION_BUS_ADDRESS="$bus" secret_service_running; then
      export DBUS_SESSION_BUS_ADDRESS="$bus"
      echo "Secret service: gnome-keyring on a private D-Bus session (keyring in build/dev/keyring/)."
      return
    fi
    sleep 0.1
  done
  echo "gnome-keyring did not start; the sign-in will not survive a restart of the app." >&2
  cat "$secrets_runtime/keyring.log" >&2 || true
  kill "$keyring_pid" "$bus_pid" 2>/dev/null || true
  keyring_pid="" bus_pid=""
}

# Under a display of our own there is no desktop and nobody to answer a prompt.
if [ -n "${TESSURO_UNDER_XVFB:-}" ] || ! secret_service_running; then
  start_private_secret_service
fi

# The stand-in's dictation socket has a port of its own: the app is told
# where it is through a copy of the built configuration.
build/dev/bin/tessuro-devserver --ws-port 8767 &
server=$!
sleep 0.5
if [ -z "${TESSURO_CONFIG:-}" ]; then
  run_config=$(mktemp)
  { cat build/dev/bin/.env 2>/dev/null || true; echo "STT_REALTIME_URL=ws://127.0.0.1:8767/api/voz/stt-realtime"; } >"$run_config"
  export TESSURO_CONFIG="$run_config"
fi

if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
build/dev/bin/tessuro "$@"
