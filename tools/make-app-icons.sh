#!/usr/bin/env bash
# Draws the program's own icon, the VX5 badge of the Welcome page's logo (a
# deep blue disc with an orange ring and the name in white), at the sizes of
# the desktop's icon theme: assets/icons/vx5-<N>.png for N = 16 .. 256. Each
# size is drawn for itself (ring width and text for that size), the name left
# out below 32 pixels where it could not be read: the disc and ring alone
# still tell the program apart. The window and the menu entry use them.
#
# Needs ImageMagick and fonts-dejavu-core (tools/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
CONVERT=${CONVERT:-convert}
FONT=${FONT:-/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf}
[ -f "$FONT" ] || { echo "missing $FONT (apt-get install fonts-dejavu-core)" >&2; exit 1; }
DARK='#1b3a5c'
ACCENT='#e8832a'
out=assets/icons
mkdir -p "$out"
for size in 16 22 24 32 48 64 128 256; do
  # Drawn 4 times as large, then reduced: smooth edges at every size.
  big=$((size * 4))
  centre=$((big / 2))
  ring=$((big / 20 > 4 ? big / 20 : 4))
  edge=$((ring / 2 + 2))
  args=(-size "${big}x${big}" xc:none -fill "$DARK" -stroke "$ACCENT" -strokewidth "$ring"
        -draw "circle $centre,$centre $centre,$edge")
  if [ "$size" -ge 32 ]; then
    args+=(-stroke none -font "$FONT" -pointsize $((big * 34 / 128)) -fill white -gravity center
           -annotate +0-$((big / 64)) 'VX5')
  fi
  "$CONVERT" "${args[@]}" -filter Lanczos -resize "${size}x${size}" \
    -strip -define png:exclude-chunks=date,time "PNG32:$out/vx5-$size.png"
done
