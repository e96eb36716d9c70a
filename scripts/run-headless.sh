#!/usr/bin/env bash
# Shows the whole system where no display exists: starts an X session of its
# own (Xvfb, IceWM, trayer), the spy and the editor on the user's settings,
# copies a word of the dictionary from another process, and saves screenshots
# of the editor and of the popup with its translation. Prints where they are.
#
#   scripts/run-headless.sh <prefix> [word]
#
# The word defaults to the first term (in alphabetical order) of the
# dictionary named by the settings, as dictionary-terms prints them.
set -euo pipefail
prefix=$1
word=${2:-}
shots=${SCREENSHOT_DIR:-${XDG_RUNTIME_DIR:-/tmp}/personal-dictionary-screenshots}
mkdir -p "$shots"
work=$(mktemp -d)
pids=()
cleanup() {
  for ((i=${#pids[@]}-1; i>=0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

wait_for() { # seconds command...
  local deadline=$((SECONDS + $1)); shift
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}

mkfifo "$work/displayfd"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/displayfd" 2>/dev/null &
pids+=($!)
read -r -t 15 display <"$work/displayfd"
export DISPLAY=":$display" QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
mkdir -p "$work/icewm"
printf 'ShowTaskBar=0\n' > "$work/icewm/preferences"
ICEWM_PRIVCFG="$work/icewm" icewm 2>/dev/null &
pids+=($!)
wait_for 10 xprop -root _NET_SUPPORTING_WM_CHECK
# A desktop background, so that the popup's shape shows on the screenshots.
if convert -size 1280x800 gradient:'#1d4e89-#7fb2e5' "$work/desktop.png" 2>/dev/null; then
  display -window root "$work/desktop.png" 2>/dev/null || true
fi
trayer --edge bottom --align right --widthtype request --height 24 --SetDockType true \
  --transparent false --tint 0x303030 2>/dev/null &
pids+=($!)

"$prefix/bin/Glancio" &
pids+=($!)
"$prefix/bin/dictionary" &
pids+=($!)
echo "run: display $DISPLAY: the spy and the editor are running"

wait_for 20 xdotool search --onlyvisible --class '^dictionary$'
sleep 1 # let the editor draw its first frame
editor_shot="$shots/editor.png"
import -window root "$editor_shot"
echo "run: screenshot of the editor: $editor_shot"

# The word to copy: the first term of the configured dictionary (read once
# the editor shows, so that a first start has set the user up).
if [ -z "$word" ]; then
  settings=${XDG_CONFIG_HOME:-$HOME/.config}/personal-dictionary/registry.reg
  dic=$(sed -n 's/^"DefaultDocument"="\(.*\)"\r\{0,1\}$/\1/p' "$settings" 2>/dev/null | head -1 || true)
  if [ -n "$dic" ] && [ -f "$dic" ]; then
    word=$("$prefix/bin/dictionary-terms" --keys "$dic" | head -1)
  fi
fi

if [ -z "$word" ]; then
  echo "run: no word to copy (no dictionary configured)"
  exit 0
fi
# Copied by another process, as a user would; again while the spy is still
# starting (it sees no copy made before it watches the clipboard).
shown=
for attempt in 1 2 3 4 5; do
  printf '%s' "$word" | xclip -quiet -selection clipboard -i 2>/dev/null &
  pids+=($!)
  if wait_for 3 xdotool search --onlyvisible --name '^Glancio Book$'; then
    shown=1
    break
  fi
done
if [ -n "$shown" ]; then
  sleep 0.5
  popup_shot="$shots/popup.png"
  import -window root "$popup_shot"
  echo "run: copied \"$word\"; screenshot of the popup: $popup_shot"
else
  echo "run: copied \"$word\", but the popup did not appear"
  exit 1
fi
