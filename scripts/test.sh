#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test through CTest.
# The tests run inside a private D-Bus session with an unlocked, throw-away keyring, with HOME
# and the XDG folders pointed at scratch folders (the test main does that per process).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Every file of src/ uses only the layers below its own (see the README's source layout).
python3 scripts/check-layers.py
# ccache: objects built in one clone of the tree also serve clones in other folders.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(cd .. && pwd)}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug
cmake --build build -j"$(nproc)"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/run"
chmod 700 "$scratch/run"
export HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/run"
# No X display for the tests: Qt runs offscreen and never autolaunches a session bus.
unset DISPLAY WAYLAND_DISPLAY
dbus-run-session -- bash -c '
  eval "$(printf tavix-test-keyring | gnome-keyring-daemon --unlock --components=secrets)" >/dev/null
  export GNOME_KEYRING_CONTROL SSH_AUTH_SOCK
  ctest --test-dir build --output-on-failure -j"$(nproc)"
'
