#!/usr/bin/env bash
# Runs every fuzz/run-*.sh for FUZZ_SECONDS (default 30) each; each builds
# its target into build-fuzz/ first when needed. Fails when any run finds a
# crash, leak, timeout or memory blow-up.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-30}
status=0
for script in fuzz/run-*.sh; do
  [ "$script" = fuzz/run-all.sh ] && continue
  echo "== $script ($seconds s)"
  "$script" "$seconds" || status=1
done
exit $status
