#!/usr/bin/env bash
# The test command: installs what is missing, builds, runs every test
# (unit, widget, end-to-end) and a short run of each fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure --parallel "$(nproc)" --timeout 300
if [ -x fuzz/run-all.sh ]; then
  FUZZ_SECONDS=${FUZZ_SECONDS:-30} fuzz/run-all.sh
fi
