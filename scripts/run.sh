#!/usr/bin/env bash
# The run command: installs what is missing, builds, installs the programs
# into $PREFIX (default ~/.local), runs the per-user setup step and starts the
# editor and the spy on the starter dictionary.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh
prefix=${PREFIX:-$HOME/.local}
cmake --install "${BUILD_DIR:-build}" --prefix "$prefix" >/dev/null
if [ -x "$prefix/bin/dictionary-setup" ]; then
  "$prefix/bin/dictionary-setup"
fi
"$prefix/bin/Glancio" &
exec "$prefix/bin/dictionary"
