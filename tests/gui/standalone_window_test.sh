#!/usr/bin/env bash
# Starts the Standalone application in a virtual X display, takes a
# screenshot, clicks BYPASS and drags the Power slider up with the mouse, takes
# a second screenshot and checks that both changes show, and that the value
# readout stands above the Power bar while the pointer rests on it. Then
# walks with Tab from the window's background to the Power bar, checks the
# focus ring on the way and empties the bar with Home. Then drags
# the window's bottom-right corner and checks that the editor stays 5:3 and
# within 675 x 405 to 1800 x 1080.
# Usage: standalone_window_test.sh <Standalone executable> <output folder>
set -euo pipefail

app=$1
out=$2
mkdir -p "$out"
rm -f "$out"/window-*.png

work=$(mktemp -d)
app_pid=""
xvfb_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# A display of our own, never :0 (a JUCE process started without DISPLAY
# connects to :0 by itself and dies when this server goes away): numbers
# from 64 on, spread by our process id; Xvfb exits at once on a number in
# use, so try the next. It writes the number to fd 3 once it accepts clients.
first=$((64 + $$ % 256))
for number in $(seq "$first" $((first + 31))); do
    : >"$work/display"
    Xvfb ":$number" -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 50); do
        [ -s "$work/display" ] && break
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.1
    done
    [ -s "$work/display" ] && break
    kill "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n1 "$work/display")"

# A fresh home: default settings, an empty preset folder, English words.
export HOME="$work/home"
mkdir -p "$HOME"
export LANGUAGE=en_US LANG=C.UTF-8
unset LC_ALL LC_MESSAGES || true

"$app" >"$work/app.log" 2>&1 &
app_pid=$!
timeout 30 xdotool search --sync --onlyvisible --name '^Ferolune' >/dev/null || fail "no Ferolune window appeared"

pixel() { # pixel <png> <x> <y> -> RRGGBB
    convert "$1" -format "%[hex:p{$2,$3}]" info: | cut -c1-6
}

shot() {
    import -window root "$out/$1"
}

# The editor's left panel (#151b1d) starts at editor row 68: its first pixel
# in reading order gives the editor's origin on the screen. Waits for the
# window to paint.
first=""
for _ in $(seq 40); do
    shot window-before.png
    first=$(convert "$out/window-before.png" txt:- | grep -m1 -i '#151B1D' | cut -d: -f1) || true
    [ -n "$first" ] && break
    sleep 0.5
done
[ -n "$first" ] || fail "the editor's background is not on screen"
sleep 0.5
shot window-before.png
ox=${first%,*}
oy=$((${first#*,} - 68))
echo "editor at $ox,$oy"

# Editor coordinates of what the test looks at.
bypass_x=$((ox + 660)); bypass_y=$((oy + 34))
face_x=$((ox + 640)); face_y=$((oy + 40))     # inside the BYPASS face, off its caption
power_x=$((ox + 191)); power_y=$((oy + 300))  # the Power bar, above its default fill
readout_x=$((ox + 192)); readout_y=$((oy + 179)) # inside the readout's top edge, above the Power bar

before_face=$(pixel "$out/window-before.png" $face_x $face_y)
before_power=$(pixel "$out/window-before.png" $power_x $power_y)
[ "$before_face" = "333842" ] || fail "BYPASS should start released, face is #$before_face"
[ "$before_power" = "1E1F21" ] || fail "Power should start low, bar shows #$before_power"
before_readout=$(pixel "$out/window-before.png" $readout_x $readout_y)
[ "$before_readout" != "333842" ] || fail "no readout should show before the pointer comes"

xdotool mousemove $bypass_x $bypass_y click 1
sleep 0.5
xdotool mousemove $power_x $((oy + 440)) mousedown 1
sleep 0.2
for y in 420 380 340 300 260 230; do
    xdotool mousemove $power_x $((oy + y))
    sleep 0.05
done
xdotool mouseup 1

# The window repaints when it gets to it; give a busy machine some seconds.
for _ in $(seq 20); do
    sleep 0.5
    shot window-after.png
    after_face=$(pixel "$out/window-after.png" $face_x $face_y)
    after_power=$(pixel "$out/window-after.png" $power_x $power_y)
    after_readout=$(pixel "$out/window-after.png" $readout_x $readout_y)
    [ "$after_face" = "13161B" ] && [ "$after_power" = "5C616B" ] && [ "$after_readout" = "333842" ] && break
done
[ "$after_face" = "13161B" ] || fail "BYPASS should show pressed, face is #$after_face"
[ "$after_power" = "5C616B" ] || fail "Power should be dragged up and grey (bypassed), bar shows #$after_power"
[ "$after_readout" = "333842" ] || fail "the Power readout should show above the bar, shows #$after_readout"

# The keyboard: a click on the background focuses the editor, Tab goes to the
# A/B button and shows its ring, fourteen more reach the Power bar (past the
# preset box's text field, one stop, and RIDE), and Home takes it to 0.
gold=C99917
slot_ring_x=$((ox + 167)); slot_ring_y=$((oy + 34))     # the ring left of the A/B button
power_ring_x=$((ox + 185)); power_ring_y=$((oy + 300))  # and left of the Power bar
xdotool mousemove $((ox + 850)) $((oy + 300)) click 1
sleep 0.3
xdotool key Tab
for _ in $(seq 20); do
    sleep 0.3
    shot window-focus.png
    [ "$(pixel "$out/window-focus.png" $slot_ring_x $slot_ring_y)" = "$gold" ] && break
done
[ "$(pixel "$out/window-focus.png" $slot_ring_x $slot_ring_y)" = "$gold" ] || fail "Tab should ring the A/B button"
for _ in $(seq 14); do
    xdotool key Tab
    sleep 0.05
done
xdotool key Home
for _ in $(seq 20); do
    sleep 0.3
    shot window-focus.png
    keyed_ring=$(pixel "$out/window-focus.png" $power_ring_x $power_ring_y)
    keyed_power=$(pixel "$out/window-focus.png" $power_x $power_y)
    [ "$keyed_ring" = "$gold" ] && [ "$keyed_power" = "1E1F21" ] && break
done
[ "$keyed_ring" = "$gold" ] || fail "fifteen Tabs should ring the Power bar, shows #$keyed_ring"
[ "$keyed_power" = "1E1F21" ] || fail "Home on the focused Power bar should empty it, bar shows #$keyed_power"

# The corner: the editor's size is the window's less the window's own
# decorations, measured at 100 %.
window=$(xdotool search --onlyvisible --name '^Ferolune' | head -n1)
window_size() {
    xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p'
}
read -r w0 h0 < <(window_size)
extra_w=$((w0 - 900)); extra_h=$((h0 - 540))
drag_corner() { # drag_corner <dx> <dy>: from the corner's middle, relative to where it is
    local cx=$((ox + editor_w - 6)) cy=$((oy + editor_h - 6))
    xdotool mousemove $cx $cy
    sleep 0.3
    xdotool mousedown 1
    for step in 1 2 3 4 5; do
        xdotool mousemove $((cx + $1 * step / 5)) $((cy + $2 * step / 5))
        sleep 0.1
    done
    xdotool mouseup 1
}
editor_w=900; editor_h=540
for drag in "260 40" "-700 -500" "150 150"; do
    drag_corner $drag
    for _ in $(seq 20); do
        sleep 0.3
        read -r w h < <(window_size)
        new_w=$((w - extra_w)); new_h=$((h - extra_h))
        [ "$new_w" != "$editor_w" ] && break
    done
    echo "corner dragged by $drag: editor $new_w x $new_h"
    [ $((new_w * 3)) -eq $((new_h * 5)) ] || fail "the editor should stay 5:3 after a drag by $drag, is $new_w x $new_h"
    [ "$new_w" -ge 675 ] && [ "$new_w" -le 1800 ] || fail "the editor left its limits after a drag by $drag: $new_w x $new_h"
    [ "$new_w" != "$editor_w" ] || fail "the drag by $drag changed nothing"
    if [ "$drag" = "-700 -500" ]; then
        [ "$new_w" -eq 675 ] || fail "a drag far inwards should stop at 675 x 405, is $new_w x $new_h"
    fi
    editor_w=$new_w; editor_h=$new_h
done
[ "$editor_w" -gt 900 ] || fail "the last drag should have made the editor larger"
shot window-resized.png
kill -0 "$app_pid" 2>/dev/null || fail "the application quit: $(cat "$work/app.log")"
echo "PASS: screenshots in $out"
