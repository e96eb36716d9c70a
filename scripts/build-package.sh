#!/usr/bin/env bash
# Builds the Debian package: build-deb/personal-dictionary_<version>_amd64.deb
# (or in $DEB_DIR), a release build with the debug information split into
# the -dbgsym package beside it. The source tree is copied into that folder
# first, so the build leaves the working tree as it was. Prints the path of
# the package.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh >&2

version=$(sed -n 's/^project(PersonalDictionary VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
packaged=$(dpkg-parsechangelog -l debian/changelog -S Version)
if [ "$version" != "$packaged" ]; then
  echo "build-package: CMakeLists.txt says $version, debian/changelog $packaged" >&2
  exit 1
fi

out=$(realpath -m "${DEB_DIR:-build-deb}")
src="$out/personal-dictionary-$version"
rm -rf "$src"
mkdir -p "$src"
tar --exclude-vcs --exclude='./build*' --exclude=./out --exclude=./.cache -cf - . | tar -C "$src" -xf -

if command -v ccache >/dev/null; then
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache
fi
export DEB_BUILD_OPTIONS="parallel=$(nproc) ${DEB_BUILD_OPTIONS:-}"
(cd "$src" && dpkg-buildpackage --build=binary --no-sign) >"$out/build.log" 2>&1 || {
  tail -n 40 "$out/build.log" >&2
  echo "build-package: failed, the whole log is $out/build.log" >&2
  exit 1
}
rm -rf "$src"
deb="$out/personal-dictionary_${version}_$(dpkg-architecture -q DEB_HOST_ARCH).deb"
echo "$deb"
