#!/usr/bin/env bash
# Draws the pictures of the wizard's windows that the shipped OEM source
# (assets/oem/VX5.oem.xml) names: the button image sets (push buttons: Normal,
# Hover, Pushing, Disabled; toggles: Up/Down x Normal/Hover/Pushing, Disabled),
# the logos, the placeholders of the scan page, the device and CD icons and
# the camera-brand badges.
#
# Device, disc and file-type icons are the public-domain Tango icons
# (tango-icon-theme, see assets/README.md); brand badges are the brand's name
# drawn in DejaVu Sans on a plain badge, never a trademark logo. Glyphs and
# texts are drawn with one pinned font file so that the bytes only depend on
# the ImageMagick and FreeType versions.
#
# Needs ImageMagick, tango-icon-theme and fonts-dejavu-core
# (tools/install-deps.sh). Run from anywhere; rewrites assets/pictures/gui,
# assets/pictures/devices and assets/pictures/brands.
set -euo pipefail
cd "$(dirname "$0")/.."
CONVERT=${CONVERT:-convert}
TANGO=${TANGO:-/usr/share/icons/Tango/32x32}
FONT=${FONT:-/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf}
[ -d "$TANGO" ] || { echo "missing $TANGO (apt-get install tango-icon-theme)" >&2; exit 1; }
[ -f "$FONT" ] || { echo "missing $FONT (apt-get install fonts-dejavu-core)" >&2; exit 1; }

out=assets/pictures
gui=$out/gui
rm -rf "$gui"
mkdir -p "$gui" "$out/devices" "$out/brands"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The house colours (also the colours of the OEM styles).
DARK='#1b3a5c'     # deep blue: titles, frames
MID='#2e6da4'      # blue: glyphs
LIGHT='#e3ecf5'    # pale blue: button faces
ACCENT='#e8832a'   # orange: hover and "on"
DOWN='#fce3c8'     # pale orange: toggles that are on

# -strip and the excluded chunks keep time stamps and tool versions out.
png() {  # input-args... output
  local args=("$@")
  local target=${args[-1]}
  unset 'args[-1]'
  "$CONVERT" "${args[@]}" -strip -define png:exclude-chunks=date,time "PNG32:$target"
}

# A glyph of the Tango set, or drawn: "tango:<dir>/<name>" or "draw:<size>:<draw command>"
# or "text:<size>:<text>". Writes a transparent square picture of the given size.
glyph() {  # spec size output
  local spec=$1 size=$2 target=$3
  case "$spec" in
    tango:*)
      png -background none "$TANGO/${spec#tango:}.png" -gravity center -extent "${size}x${size}" "$target" ;;
    draw:*)
      png -size "${size}x${size}" xc:none -fill "$MID" -stroke none -draw "${spec#draw:}" "$target" ;;
    text:*)
      png -size "${size}x${size}" xc:none -font "$FONT" -pointsize $((size * 2 / 3)) -fill "$MID" \
        -gravity center -annotate +0+0 "${spec#text:}" "$target" ;;
  esac
}

# A face: a rounded square with a frame, the glyph centred (shifted by the
# given offset while pushed).
face() {  # glyph-file size fill frame frame-width offset output
  local g=$1 s=$2 fill=$3 frame=$4 fw=$5 off=$6 target=$7
  local e=$((s - 1 - fw / 2)) b=$((fw / 2))
  png -size "${s}x${s}" xc:none -fill "$fill" -stroke "$frame" -strokewidth "$fw" \
    -draw "roundrectangle $b,$b $e,$e 8,8" "$g" -gravity center -geometry "+$off+$off" -composite "$target"
}

disabled_glyph() {  # glyph-file output
  png "$1" -colorspace Gray -channel A -evaluate multiply 0.45 +channel -colorspace sRGB "$2"
}

# A push button set: Normal, Hover, Pushing, Disabled.
push_button() {  # folder glyph-spec size
  local dir=$gui/$1 spec=$2 size=$3 inner=$(($3 - 12))
  mkdir -p "$dir"
  glyph "$spec" "$inner" "$tmp/g.png"
  disabled_glyph "$tmp/g.png" "$tmp/gd.png"
  face "$tmp/g.png" "$size" "$LIGHT" "$MID" 2 0 "$dir/Normal.png"
  face "$tmp/g.png" "$size" white "$ACCENT" 2 0 "$dir/Hover.png"
  face "$tmp/g.png" "$size" '#c9d9ea' "$DARK" 2 1 "$dir/Pushing.png"
  face "$tmp/gd.png" "$size" '#eeeeee' '#bbbbbb' 2 0 "$dir/Disabled.png"
}

# A toggle set: the up states as a push button, the down states pale orange
# with an orange frame and a tick in the corner.
toggle_button() {  # folder glyph-spec size
  local dir=$gui/$1 spec=$2 size=$3 inner=$(($3 - 16))
  mkdir -p "$dir"
  glyph "$spec" "$inner" "$tmp/g.png"
  disabled_glyph "$tmp/g.png" "$tmp/gd.png"
  local t=$((size - 16))
  local tick="fill $ACCENT circle $((t + 7)),9 $((t + 7)),2 stroke white stroke-width 2 fill none polyline $((t + 3)),9 $((t + 6)),12 $((t + 11)),6"
  face "$tmp/g.png" "$size" "$LIGHT" "$MID" 2 0 "$dir/UpNormal.png"
  face "$tmp/g.png" "$size" white "$ACCENT" 2 0 "$dir/UpHover.png"
  face "$tmp/g.png" "$size" '#c9d9ea' "$DARK" 2 1 "$dir/UpPushing.png"
  face "$tmp/g.png" "$size" "$DOWN" "$ACCENT" 4 0 "$tmp/d.png"
  png "$tmp/d.png" -draw "$tick" "$dir/DownNormal.png"
  face "$tmp/g.png" "$size" '#fff1e3' "$ACCENT" 4 0 "$tmp/d.png"
  png "$tmp/d.png" -draw "$tick" "$dir/DownHover.png"
  face "$tmp/g.png" "$size" '#f7cfa4' "$DARK" 4 1 "$tmp/d.png"
  png "$tmp/d.png" -draw "$tick" "$dir/DownPushing.png"
  face "$tmp/gd.png" "$size" '#eeeeee' '#bbbbbb' 2 0 "$dir/Disabled.png"
}

# A picture: a Tango icon on a pale round badge of the given size.
badge_icon() {  # tango-name size output
  png -size "$2x$2" xc:none -fill "$LIGHT" -stroke "$MID" -strokewidth 2 \
    -draw "circle $(($2 / 2)),$(($2 / 2)) $(($2 / 2)),2" "$TANGO/$1.png" -gravity center -composite "$3"
}

# A placeholder of the scan page: a pale frame with a (doubled) Tango icon.
placeholder() {  # tango-name width height output
  png "$TANGO/$1.png" -filter Lanczos -resize 200% "$tmp/p.png"
  png -size "$2x$3" xc:'#f2f4f7' -fill none -stroke '#c3ccd6' -strokewidth 2 \
    -draw "rectangle 1,1 $(($2 - 2)),$(($3 - 2))" "$tmp/p.png" -gravity center -composite "$4"
}

# Text on a plain rounded badge.
text_badge() {  # width height background text-colour pointsize text output
  png -size "$1x$2" xc:none -fill "$3" -draw "roundrectangle 0,0 $(($1 - 1)),$(($2 - 1)) 8,8" \
    -font "$FONT" -pointsize "$5" -fill "$4" -gravity center -annotate +0+0 "$6" "$7"
}

# ---- main window ----------------------------------------------------------
push_button WindowMain/ButtonOptions 'draw:rectangle 4,7 24,9 rectangle 4,13 24,15 rectangle 4,19 24,21 circle 10,8 10,11 circle 18,14 18,17 circle 12,20 12,23' 40
push_button WindowMain/ButtonJQZ 'tango:apps/system-file-manager' 40
push_button WindowMain/ButtonAbout 'text:i' 40
push_button WindowMain/ButtonHelp 'text:?' 40
push_button WindowMain/ButtonPrevious 'draw:polygon 24,6 24,30 8,18' 48
push_button WindowMain/ButtonNext 'draw:polygon 12,6 12,30 28,18' 48
mkdir -p "$gui/WindowMain" "$gui/PageWelcome" "$gui/WindowAbout" "$gui/WindowSplash"
png -size 72x72 gradient:"$MID"-"$DARK" \( -size 72x72 xc:none -fill white -draw 'roundrectangle 0,0 71,71 12,12' \) \
  -compose DstIn -composite "$gui/WindowMain/Step.png"
text_badge 120 40 "$DARK" white 22 'VX5' "$gui/WindowMain/TopLeftLogo.png"
text_badge 240 40 none "$DARK" 20 'VX5 Photo Recovery' "$gui/WindowMain/AppNameImage.png"

# ---- logos ----------------------------------------------------------------
png -size 128x128 xc:none -fill "$DARK" -stroke "$ACCENT" -strokewidth 6 -draw 'circle 64,64 64,4' -stroke none \
  -font "$FONT" -pointsize 34 -fill white -gravity center -annotate +0-2 'VX5' "$gui/PageWelcome/Logo.png"
png "$gui/PageWelcome/Logo.png" -resize 64x64 "$gui/WindowAbout/Icon.png"
text_badge 200 56 "$DARK" white 28 'VX5' "$gui/WindowAbout/Logo.png"
png -size 400x200 gradient:"$MID"-"$DARK" -font "$FONT" -fill white -gravity center -pointsize 64 \
  -annotate +0-20 'VX5' -pointsize 18 -fill "$DOWN" -annotate +0+40 'Photo and file recovery' "$gui/WindowSplash/Splash.png"
push_button WindowAbout/ButtonClose 'draw:polygon 7,10 10,7 18,15 26,7 29,10 21,18 29,26 26,29 18,21 10,29 7,26 15,18' 48

# ---- wizard pages ---------------------------------------------------------
toggle_button PageTypeBrand/ButtonImage 'tango:mimetypes/image-x-generic' 64
toggle_button PageTypeBrand/ButtonVideo 'tango:mimetypes/video-x-generic' 64
toggle_button PageTypeBrand/ButtonMusic 'tango:mimetypes/audio-x-generic' 64
toggle_button PageTypeBrand/ButtonOther 'tango:mimetypes/x-office-document' 64

mkdir -p "$gui/PageDevice" "$gui/PageReview" "$gui/PageScan"
badge_icon devices/drive-harddisk 64 "$gui/PageDevice/Image.png"
png "$TANGO/status/dialog-information.png" "$gui/PageDevice/DeviceListFooter.png"
push_button PageDevice/ButtonOpenFile 'tango:actions/document-open' 48
push_button PageDevice/ButtonSaveFile 'tango:actions/document-save-as' 48
toggle_button PageDevice/ButtonShowAllDevices 'tango:devices/computer' 48

png "$TANGO/mimetypes/image-x-generic.png" "$gui/PageReview/Image.png"
png "$TANGO/mimetypes/video-x-generic.png" "$gui/PageReview/Video.png"
png "$TANGO/mimetypes/audio-x-generic.png" "$gui/PageReview/Music.png"
png "$TANGO/mimetypes/x-office-document.png" "$gui/PageReview/Other.png"
png "$TANGO/places/folder.png" "$gui/PageReview/Destination.png"
push_button PageReview/ButtonDestination 'tango:status/folder-open' 48

push_button PageScan/ButtonPause 'draw:rectangle 10,8 16,28 rectangle 20,8 26,28' 48
push_button PageScan/ButtonResume 'draw:polygon 11,7 11,29 29,18' 48
push_button PageScan/ButtonStop 'draw:rectangle 9,9 27,27' 48
# The strip's scroll buttons: tall and narrow, one state per picture.
for side in Left Right; do
  dir=$gui/PageScan/ButtonThumbnail$side
  mkdir -p "$dir"
  if [ $side = Left ]; then arrow='polygon 15,28 15,52 6,40'; else arrow='polygon 9,28 9,52 18,40'; fi
  for state in Normal:"$LIGHT":"$MID" Hover:white:"$ACCENT" Pushing:'#c9d9ea':"$DARK" Disabled:'#eeeeee':'#bbbbbb'; do
    IFS=: read -r name fill colour <<<"$state"
    png -size 24x80 xc:none -fill "$fill" -stroke "$colour" -strokewidth 2 -draw 'roundrectangle 1,1 22,78 6,6' \
      -stroke none -fill "$colour" -draw "$arrow" "$dir/$name.png"
  done
done
# The check box of a thumbnail: as high as the label row (20).
dir=$gui/PageScan/CheckboxThumbnail
mkdir -p "$dir"
tick='stroke-width 3 fill none polyline 4,10 8,14 15,5'
png -size 20x20 xc:none -fill white -stroke "$MID" -strokewidth 2 -draw 'rectangle 1,1 18,18' "$dir/NormalUnchecked.png"
png -size 20x20 xc:none -fill white -stroke "$MID" -strokewidth 2 -draw 'rectangle 1,1 18,18' -stroke "$DARK" -draw "$tick" "$dir/NormalChecked.png"
png -size 20x20 xc:none -fill "$DOWN" -stroke "$ACCENT" -strokewidth 2 -draw 'rectangle 1,1 18,18' "$dir/HoverUnchecked.png"
png -size 20x20 xc:none -fill "$DOWN" -stroke "$ACCENT" -strokewidth 2 -draw 'rectangle 1,1 18,18' -stroke "$DARK" -draw "$tick" "$dir/HoverChecked.png"
# What the strip (128 x 128) and the preview (256 x 192) show while a picture
# is made, when it failed, and for files that have none.
for kind in Thumbnail:128:128 Preview:256:192; do
  IFS=: read -r name w h <<<"$kind"
  for state in Generating:status/image-loading Failed:status/image-missing Unsupported:mimetypes/text-x-generic; do
    IFS=: read -r what icon <<<"$state"
    mkdir -p "$gui/PageScan/$name$what"
    placeholder "$icon" "$w" "$h" "$gui/PageScan/$name$what/Generic.png"
  done
  for category in Video:mimetypes/video-x-generic Audio:mimetypes/audio-x-generic Document:mimetypes/x-office-document \
                  Archive:mimetypes/package-x-generic; do
    IFS=: read -r what icon <<<"$category"
    placeholder "$icon" "$w" "$h" "$gui/PageScan/${name}Unsupported/$what.png"
  done
done

push_button PageSave/ButtonStop 'draw:rectangle 9,9 27,27' 48
push_button PageCompleted/ButtonOpen 'tango:status/folder-open' 64
push_button PageCompleted/ButtonRestart 'tango:actions/view-refresh' 64
push_button PageCompleted/ButtonBurn 'tango:devices/media-optical' 64

# ---- dialogs --------------------------------------------------------------
push_button DialogSave/ButtonCancel 'tango:actions/process-stop' 48
push_button WindowBurn/ButtonStart 'tango:devices/drive-optical' 48
push_button WindowBurn/ButtonCancel 'tango:actions/process-stop' 48
mkdir -p "$gui/WindowBurn" "$gui/RecorderList"
badge_icon devices/drive-optical 64 "$gui/WindowBurn/Image.png"
png "$TANGO/devices/media-optical.png" "$gui/RecorderList/CDIcon.png"

# ---- device icons (one per icon rule) -------------------------------------
png "$TANGO/mimetypes/package-x-generic.png" "$out/devices/Virtual.png"
png "$TANGO/devices/drive-optical.png" "$out/devices/CDDVD.png"
png "$TANGO/devices/gnome-dev-removable-usb.png" "$out/devices/USB.png"
png "$TANGO/devices/media-flash.png" "$out/devices/Removable.png"
png "$TANGO/devices/drive-harddisk.png" "$out/devices/Disk.png"

# ---- camera brands: the name on a badge, a colour per name ----------------
for brand in All Canon Nikon Sony Olympus Panasonic Pentax Fujifilm; do
  colour=$(printf '%s' "$brand" | md5sum | cut -c1-6)
  # Darkened so that the white name stays readable.
  png -size 1x1 "xc:#$colour" -modulate 60,80 "$tmp/c.png"
  background=$("$CONVERT" "$tmp/c.png" -format '#%[hex:p{0,0}]' info: | cut -c1-7)
  text_badge 96 36 "$background" white 15 "$brand" "$out/brands/$brand.png"
done
