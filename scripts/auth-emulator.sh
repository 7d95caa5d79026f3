#!/usr/bin/env bash
# The authentication emulator the identity tests run against (npm firebase-tools, pinned by
# tools/firebase-emulator/package-lock.json), on 127.0.0.1 with a "demo-" project id.
#
#   auth-emulator.sh start <state folder>   installs it when missing, starts it, waits until it listens
#   auth-emulator.sh stop <state folder>    stops the process started here, by its id
#
# The installation lives in a cache folder outside the source tree, one per lock file. Without
# the emulator the tests that need it are skipped, except in CI (CI=true), where starting fails.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
action="${1:?start or stop}"
state="${2:?state folder}"
port="${TAVIX_AUTH_EMULATOR_PORT:-9199}"
project="demo-tavix"
mkdir -p "$state"

give_up() {
    echo "auth emulator: $*" >&2
    if [ "${CI:-}" = "true" ]; then
        exit 1
    fi
    echo "auth emulator: the tests that need it will be skipped" >&2
    exit 0
}

if [ "$action" = "stop" ]; then
    if [ -f "$state/pid" ]; then
        pid="$(cat "$state/pid")"
        # The emulator runs in a process group of its own, led by the process started here.
        kill -- "-$pid" 2>/dev/null || kill "$pid" 2>/dev/null || true
        for _ in $(seq 1 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -9 -- "-$pid" 2>/dev/null || true
        rm -f "$state/pid" "$state/address"
    fi
    exit 0
fi

rm -f "$state/address"
lock="$here/tools/firebase-emulator/package-lock.json"
cache_root="${TAVIX_TOOLS_CACHE:-/var/tmp/tavix-tools}"
cache="$cache_root/firebase-emulator-$(sha256sum "$lock" | cut -c1-16)"
if [ ! -x "$cache/node_modules/.bin/firebase" ]; then
    command -v npm >/dev/null || give_up "npm is not installed"
    echo "auth emulator: installing firebase-tools into $cache" >&2
    rm -rf "$cache.part"
    mkdir -p "$cache.part"
    cp "$here/tools/firebase-emulator/package.json" "$lock" "$cache.part/"
    if ! (cd "$cache.part" && npm ci --no-audit --no-fund --loglevel=error >&2); then
        rm -rf "$cache.part"
        give_up "npm could not install firebase-tools"
    fi
    rm -rf "$cache"
    mv "$cache.part" "$cache"
fi

cat > "$state/firebase.json" <<JSON
{"emulators": {"auth": {"host": "127.0.0.1", "port": $port}, "ui": {"enabled": false}, "singleProjectMode": true}}
JSON
cd "$state"
HOME="$state" setsid "$cache/node_modules/.bin/firebase" emulators:start --only auth --project "$project" \
    --config "$state/firebase.json" >"$state/emulator.log" 2>&1 </dev/null &
echo $! >"$state/pid"
for _ in $(seq 1 600); do
    if curl -fsS "http://127.0.0.1:$port/emulator/v1/projects/$project/config" >/dev/null 2>&1; then
        echo "127.0.0.1:$port $project" >"$state/address"
        exit 0
    fi
    if ! kill -0 "$(cat "$state/pid")" 2>/dev/null; then
        tail -20 "$state/emulator.log" >&2
        give_up "the emulator stopped before it listened"
    fi
    sleep 0.1
done
tail -20 "$state/emulator.log" >&2
"$0" stop "$state"
give_up "the emulator did not listen within 60 s"
