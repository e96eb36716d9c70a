#!/usr/bin/env bash
# The test command: installs what is missing, builds, runs every test
# (unit, widget, end-to-end), builds the Release configuration and runs each
# fuzz target for a short while. Warnings stop every build.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/check-layers.py
./scripts/build.sh
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure --parallel "$(nproc)" --timeout 300
# Release optimises harder and finds warnings of its own: it builds too.
BUILD_DIR=${RELEASE_BUILD_DIR:-build-release} BUILD_TYPE=Release ./scripts/build.sh
if [ -x fuzz/run-all.sh ]; then
  FUZZ_SECONDS=${FUZZ_SECONDS:-30} fuzz/run-all.sh
fi
