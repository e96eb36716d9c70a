#!/usr/bin/env bash
# Installs the Debian packages the build, the programs and the tests need.
# Only missing packages are installed, so a prepared machine skips apt.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-l10n-tools qt6-translations-l10n
  libabsl-dev libicu-dev libxcb1-dev libxcb-xkb-dev libxcb-xfixes0-dev libx11-dev libgl-dev
  libhunspell-dev hunspell-en-us libxcb-xinput-dev libxcb-damage0-dev
  libfontconfig-dev
  libwayland-dev libwayland-bin
  zlib1g-dev
  # tests, fuzzing, benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev valgrind
  # running and end-to-end tests on a real X server
  xvfb xauth xclip xdotool x11-utils x11-xkb-utils xkb-data icewm trayer imagemagick
  fonts-liberation2 fonts-dejavu-core dict-freedict-eng-rus
  dbus dbus-x11 at-spi2-core python3-pyatspi
  desktop-file-utils shared-mime-info xdg-utils
  # the spy's tests under a headless sway (wl-clipboard copies there; ss sees the spy connected)
  wl-clipboard sway xwayland wtype qt6-wayland x11-xserver-utils util-linux iproute2
  # a StatusNotifierItem watcher of the tests on a private session bus
  python3-dbus python3-gi
  # the Debian package, its icons and checks of the installed files
  dpkg-dev debhelper fakeroot lintian librsvg2-bin python3 appstream libglib2.0-bin hicolor-icon-theme debootstrap help2man
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
