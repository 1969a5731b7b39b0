#!/usr/bin/env bash
# Draws the program's pictures into images/ with ImageMagick. They are ours
# (see LICENSE.md) and committed as PNG/GIF; run this again only to change
# them. Needs the Debian packages imagemagick and fonts-noto-cjk.
set -euo pipefail
cd "$(dirname "$0")/images"
CJK=/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc
SANS=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf

# icon NAME SIZE DRAW...: a transparent square with antialiased strokes.
icon() {
  local name=$1 size=$2
  shift 2
  convert -size "${size}x${size}" xc:none "$@" -strip "PNG32:$name.png"
}

# Round badges: OK, cancel, close, retry (log off), power off.
icon BTN_OK 32 -fill '#2e9d3a' -draw 'circle 16,16 16,2' \
  -stroke white -strokewidth 3.5 -fill none -draw 'polyline 9,16.5 14,21.5 23,11'
icon BTN_CANCEL 32 -fill '#d2372b' -draw 'circle 16,16 16,2' \
  -stroke white -strokewidth 3.5 -draw 'line 11,11 21,21' -draw 'line 21,11 11,21'
icon BTN_CLOSE 24 -stroke '#5a5a5a' -strokewidth 3 -draw 'line 6,6 18,18' -draw 'line 18,6 6,18'
icon BTN_RETRY 48 -fill '#2f6fd0' -draw 'circle 24,24 24,3' \
  -stroke white -strokewidth 4 -fill none -draw 'arc 12,12 36,36 -60,230' \
  -stroke none -fill white -draw 'polygon 31,6 40,15 28,18'
icon POWEROFF_ICON 48 -fill '#c62828' -draw 'circle 24,24 24,3' \
  -stroke white -strokewidth 4 -fill none -draw 'arc 13,13 35,35 -50,230' -draw 'line 24,9 24,24'

# Bottom buttons of the main window: upload and download of the program.
icon BTN_UPLOAD 48 -fill '#3b7dd8' -draw 'polygon 24,5 41,24 31,24 31,42 17,42 17,24 7,24'
icon BTN_DOWNLOAD 48 -fill '#2e9d3a' -draw 'polygon 24,43 41,24 31,24 31,6 17,6 17,24 7,24'

# Module icons.
icon MY_ACCOUNT_ICON 48 -fill '#3b7dd8' -draw 'circle 24,15 24,6' -draw 'ellipse 24,40 15,13 180,360'
icon USER_MANAGER_ICON 48 -fill '#8aa9d8' -draw 'circle 32,14 32,7' -draw 'ellipse 32,36 11,10 180,360' \
  -fill '#2f5fae' -draw 'circle 18,17 18,8' -draw 'ellipse 18,42 14,13 180,360'
icon BASIC_PARAMS_ICON 48 -fill '#b8bec6' -draw 'roundrectangle 15,3 33,45 4,4' \
  -fill '#e7eaee' -draw 'rectangle 19,3 23,45' -fill '#d2372b' -draw 'polygon 24,12 31,24 17,24' \
  -fill '#2f5fae' -font "$SANS" -pointsize 11 -draw "text 20,37 'A'"
icon PLAN_MANAGER_ICON 48 -fill white -stroke '#2f5fae' -strokewidth 2 -draw 'rectangle 5,8 43,43' \
  -fill '#2f5fae' -draw 'rectangle 5,8 43,16' -stroke '#8aa9d8' -strokewidth 1.5 \
  -draw 'line 5,25 43,25' -draw 'line 5,34 43,34' -draw 'line 18,16 18,43' -draw 'line 31,16 31,43'
icon TECHCARDS_VIEWER_ICON 48 -fill '#fff8dc' -stroke '#8a6d1f' -strokewidth 2 \
  -draw 'polygon 9,4 32,4 40,12 40,44 9,44' -fill none -draw 'polyline 32,4 32,12 40,12' \
  -strokewidth 2 -draw 'line 14,20 35,20' -draw 'line 14,27 35,27' -draw 'line 14,34 28,34'

# Small navigation and search arrows of the winding plan module.
icon DBNAVPRIOR 24 -fill '#2f5fae' -draw 'polygon 7,12 17,4 17,20'
icon DBNAVNEXT 24 -fill '#2f5fae' -draw 'polygon 17,12 7,4 7,20'
icon SORTASC 24 -fill '#2f5fae' -draw 'polygon 12,6 20,18 4,18'
icon SORTDESC 24 -fill '#2f5fae' -draw 'polygon 12,18 20,6 4,6'

# Top view of an aluminium tube (the flag maker paints the flag on it).
icon NYLON_TUBE_TOP 192 -fill '#c9ced4' -stroke '#8d949c' -strokewidth 3 -draw 'circle 96,96 96,8' \
  -fill '#e6e9ec' -strokewidth 2 -draw 'circle 96,96 96,40' -fill '#ffffff' -draw 'circle 96,96 96,70'

# The spool logo ("toolkit logo") and its animation for the busy overlay.
spool() {  # spool OUT ANGLE SIZE
  local out=$1 angle=$2 size=$3
  convert -size 128x128 xc:none \
    -fill '#1f4e99' -draw 'circle 64,64 64,6' \
    -fill '#e9eef6' -draw 'circle 64,64 64,22' \
    -stroke '#f2b134' -strokewidth 7 -fill none \
    -draw "arc 20,20 108,108 $((angle)),$((angle + 70))" \
    -draw "arc 20,20 108,108 $((angle + 120)),$((angle + 190))" \
    -draw "arc 20,20 108,108 $((angle + 240)),$((angle + 310))" \
    -stroke none -fill '#1f4e99' -draw 'circle 64,64 64,54' \
    -resize "${size}x${size}" "$out"
}
spool PNG32:TOOLKIT_LOGO.png 0 96
frames=()
for i in $(seq 0 11); do
  spool "/tmp/korvane-busy-$i.png" $((i * 10)) 128
  frames+=("/tmp/korvane-busy-$i.png")
done
convert -delay 8 -dispose Background "${frames[@]}" -loop 0 BUSY_ANI_GIF.gif
rm -f "${frames[@]}"

# Main window pictures: background, company, program name.
convert -size 1280x720 gradient:'#f4f7fb-#c9d8ee' -strip BACKGROUND.png
convert -size 360x72 xc:none -fill '#1f4e99' -font "$SANS" -pointsize 40 -draw "text 8,52 'Tessarine'" \
  -fill '#f2b134' -draw 'rectangle 236,58 352,64' -strip PNG32:COMPANY.png
convert -size 720x150 xc:none -fill '#1f4e99' -font "$SANS" -pointsize 64 -draw "text 10,80 'Korvane'" \
  -fill '#33475f' -font "$CJK" -pointsize 40 -draw "text 330,78 '络筒车间终端'" \
  -fill '#f2b134' -draw 'rectangle 12,104 708,110' -strip PNG32:MODULE_NAME.png
