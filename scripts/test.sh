#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test through CTest
# (scripts/run-suite.sh sets up the tests' environment). Run scripts/test-sanitized.sh as well
# before an issue that adds or changes coroutines is done.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Every file of src/ uses only the layers below its own (see the README's source layout).
python3 scripts/check-layers.py
# ccache: objects built in one clone of the tree also serve clones in other folders.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(cd .. && pwd)}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug
cmake --build build -j"$(nproc)"
bash scripts/run-suite.sh build -j"$(nproc)"
