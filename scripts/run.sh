#!/usr/bin/env bash
# The run command: installs what is missing, builds, installs the programs
# into $PREFIX (default ~/.local), runs the per-user setup step and starts the
# editor and the spy on the starter dictionary. Without a display it starts an
# X session of its own and saves screenshots (scripts/run-headless.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
prefix=${PREFIX:-$HOME/.local}
# The build remembers the prefix, so that its uninstall target finds the files.
./scripts/build.sh -DCMAKE_INSTALL_PREFIX="$prefix"
cmake --install "${BUILD_DIR:-build}" >/dev/null
if [ -x "$prefix/bin/dictionary-setup" ]; then
  "$prefix/bin/dictionary-setup"
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec ./scripts/run-headless.sh "$prefix"
fi
"$prefix/bin/Glancio" &
exec "$prefix/bin/dictionary"
