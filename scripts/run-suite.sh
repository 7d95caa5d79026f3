#!/usr/bin/env bash
# Runs CTest over a built tree the way the test command does: ./scripts/run-suite.sh <build dir>
# [ctest arguments]. The tests run inside a private D-Bus session with an unlocked, throw-away
# keyring, with HOME and the XDG folders pointed at scratch folders (the test main does that per
# process) and no X display (Qt runs offscreen and never autolaunches a session bus).
set -euo pipefail
build="$(cd "$1" && pwd)"
shift
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/run"
chmod 700 "$scratch/run"
export HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/run"
unset DISPLAY WAYLAND_DISPLAY
dbus-run-session -- bash -c '
  eval "$(printf tavix-test-keyring | gnome-keyring-daemon --unlock --components=secrets)" >/dev/null
  export GNOME_KEYRING_CONTROL SSH_AUTH_SOCK
  build="$1"
  shift
  ctest --test-dir "$build" --output-on-failure "$@"
' run-suite "$build" "$@"
