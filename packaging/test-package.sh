#!/usr/bin/env bash
# Tests the Debian package the way a user meets it, on a fresh Debian 12:
#   1. builds the package (scripts/build-package.sh) and runs lintian on it;
#   2. makes a fresh Debian 12 root: a copy of a minimal debootstrap root
#      (made once from the Debian archive this machine uses, then kept in
#      $WORK/base), with this machine's apt sources;
#   3. installs the package there with apt, which must pull every dependency
#      (recommended packages left out, so Depends alone has to be enough),
#      and checks its file list;
#   4. runs the README's headless run (Xvfb, IceWM, trayer, installed in
#      the root) as a new user with an empty home, so that it is the
#      programs' first start, then each program's --version, and prints
#      where the screenshots are;
#   5. removes the package and checks that nothing of it is left.
# Too slow for CI (minutes, and it downloads packages). Needs root.
#
#   packaging/test-package.sh [package.deb]
#
# WORK (default build-package-test/) holds the roots, the logs and the
# screenshots; KEEP_ROOT=1 keeps the test root afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
work=$(realpath -m "${WORK:-build-package-test}")
mkdir -p "$work"
log() { printf 'test-package: %s\n' "$*"; }
fail() { log "FAILED: $*"; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "needs root (debootstrap, chroot)"

# ---- 1. the package -------------------------------------------------------
deb=${1:-}
if [ -z "$deb" ]; then
  log "building the package"
  deb=$(./scripts/build-package.sh | tail -n 1)
fi
deb=$(realpath "$deb")
log "package: $deb ($(du -h "$deb" | cut -f1))"
if command -v lintian >/dev/null; then
  findings=$(lintian --fail-on error "$deb" 2>&1) || { printf '%s\n' "$findings"; fail "lintian reports errors"; }
  printf '%s\n' "$findings" | grep -v '^running with root privileges' | sed 's/^/lintian: /' || true
  log "lintian: no errors"
fi

# ---- 2. a fresh Debian 12 root ---------------------------------------------
# The archive this machine installs from: the first URI of its Debian sources.
mirror=$(sed -n 's/^URIs: *\(http[^ ]*debian\)$/\1/p' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -n 1)
[ -n "$mirror" ] || mirror=$(sed -n 's/^deb \(http[^ ]*debian\) .*/\1/p' /etc/apt/sources.list 2>/dev/null | head -n 1)
[ -n "$mirror" ] || mirror=http://deb.debian.org/debian
base="$work/base"
if [ ! -x "$base/usr/bin/apt-get" ]; then
  log "debootstrap of Debian 12 from $mirror into $base (once)"
  rm -rf "$base"
  debootstrap --variant=minbase bookworm "$base" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    fail "debootstrap, see $work/debootstrap.log"
fi
root="$work/root"
rm -rf "$root"
cp -a "$base" "$root"
# The same archive and suites as this machine (release, updates, security).
rm -f "$root/etc/apt/sources.list"
if ls /etc/apt/sources.list.d/debian.sources >/dev/null 2>&1; then
  cp /etc/apt/sources.list.d/debian.sources "$root/etc/apt/sources.list.d/"
else
  printf 'deb %s bookworm main\n' "$mirror" >"$root/etc/apt/sources.list"
fi
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
cp "$deb" "$root/tmp/"
chmod 644 "$root/tmp/$(basename "$deb")"
mkdir -p "$root/opt/test"
cp "$source_dir/scripts/run-headless.sh" "$root/opt/test/"

# Runs a script inside the root, in its own mount and process namespaces, so
# that every mount and every process started there ends with it.
in_root() {
  unshare --mount --pid --fork --mount-proc="$root/proc" \
    chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive /bin/bash -euo pipefail -c "mount -t tmpfs tmpfs /dev/shm; $1"
}

# ---- 3. install with apt ----------------------------------------------------
log "installing $(basename "$deb") with apt"
in_root "apt-get update -qq && apt-get install -y -q --no-install-recommends /tmp/$(basename "$deb")" \
  >"$work/install.log" 2>&1 || { tail -n 30 "$work/install.log"; fail "apt install, see $work/install.log"; }
log "apt pulled $(grep -c '^Setting up ' "$work/install.log") packages, see $work/install.log"

missing=0
for file in /usr/bin/dictionary /usr/bin/Glancio /usr/bin/dictionary-setup /usr/bin/dictionary-terms \
  /usr/share/applications/personal-dictionary.desktop /usr/share/applications/glancio.desktop \
  /usr/share/mime/packages/personal-dictionary.xml \
  /usr/share/metainfo/local.personaldictionary.dictionary.metainfo.xml \
  /usr/share/dictionary/dictionary.html \
  /usr/share/man/man1/dictionary.1.gz /usr/share/man/man1/Glancio.1.gz /usr/share/man/man1/dictionary-setup.1.gz \
  /usr/share/man/man1/dictionary-terms.1.gz \
  /usr/share/icons/hicolor/scalable/apps/personal-dictionary.svg /usr/share/icons/hicolor/scalable/apps/glancio.svg \
  /usr/share/icons/hicolor/scalable/mimetypes/application-x-personal-dictionary.svg; do
  [ -e "$root$file" ] || { log "missing: $file"; missing=1; }
done
for size in 16 22 24 32 48 64 128 256; do
  for icon in apps/personal-dictionary apps/glancio mimetypes/application-x-personal-dictionary; do
    file=/usr/share/icons/hicolor/${size}x$size/$icon.png
    [ -e "$root$file" ] || { log "missing: $file"; missing=1; }
  done
done
[ $missing -eq 0 ] || fail "files missing from the installed package"
for program in bin/dictionary bin/Glancio bin/dictionary-setup; do
  ! readelf -S "$root/usr/$program" | grep -q -e '\.symtab' -e '\.debug_info' || fail "/usr/$program is not stripped"
done
grep -q 'application/x-personal-dictionary' "$root/usr/share/mime/globs2" || fail "the MIME cache lacks the type"
log "installed files: all present, programs stripped, MIME cache refreshed"

# ---- 4. run it ----------------------------------------------------------------
log "installing the headless session's tools (Xvfb, IceWM, trayer, xclip, xdotool, ImageMagick)"
in_root "apt-get install -y -q --no-install-recommends xvfb xauth icewm trayer x11-utils xclip xdotool imagemagick python3" \
  >"$work/tools.log" 2>&1 || { tail -n 30 "$work/tools.log"; fail "installing the tools, see $work/tools.log"; }

log "running as a new user with an empty home"
rm -rf "$work/screenshots"
set +e +o pipefail
in_root "useradd --create-home --shell /bin/bash reader
  mkdir -p /run/user/reader-runtime && chown reader /run/user/reader-runtime && chmod 700 /run/user/reader-runtime
  runuser -u reader -- env HOME=/home/reader USER=reader LANG=C.UTF-8 PATH=/usr/bin:/bin \
    XDG_RUNTIME_DIR=/run/user/reader-runtime SCREENSHOT_DIR=/home/reader/screenshots /bin/bash -c '
      set -e
      /opt/test/run-headless.sh /usr
      echo \"dictionary --version: \$(timeout 20 dictionary --version)\"
      echo \"Glancio --version: \$(timeout 20 Glancio --version)\"
      echo \"dictionary-setup --version: \$(timeout 20 dictionary-setup --version)\"'" 2>&1 | tee "$work/run.log" | sed 's/^/  /'
status=${PIPESTATUS[0]}
set -e -o pipefail
mkdir -p "$work/screenshots"
cp "$root"/home/reader/screenshots/*.png "$work/screenshots/" 2>/dev/null || true
[ "$status" -eq 0 ] || fail "the headless run (exit $status), see $work/run.log"
if grep -q 'reinstall' "$work/run.log"; then
  fail "a program asked to reinstall: the first start did not set the user up"
fi
for shot in "$work"/screenshots/*.png; do
  [ -e "$shot" ] && log "screenshot: $shot"
done

# ---- 5. remove it ---------------------------------------------------------
in_root "apt-get purge -y -q personal-dictionary" >"$work/remove.log" 2>&1 || fail "apt purge, see $work/remove.log"
left=$(cd "$root" && find usr etc \( -path '*personal-dictionary*' -o -iname '*glancio*' -o -path usr/share/dictionary \) | grep -v '^usr/share/doc' || true)
[ -z "$left" ] || fail "left after removal: $left"
grep -q 'application/x-personal-dictionary' "$root/usr/share/mime/globs2" && fail "the MIME cache still knows the type"
log "removed: nothing of the package is left; the user's settings stay in /home/reader"

if [ -z "${KEEP_ROOT:-}" ]; then
  rm -rf "$root"
fi
log "passed"
