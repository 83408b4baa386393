#!/usr/bin/env bash
# Draws the small pictures that the shipped OEM source (assets/oem/VX5.oem.xml)
# names: one per scan mode, one per camera brand, one per device-icon rule.
# Plain shapes, no text, so the bytes do not depend on the fonts installed.
# Needs ImageMagick (tools/install-deps.sh). Run from anywhere; rewrites
# assets/pictures/.
set -euo pipefail
cd "$(dirname "$0")/.."
CONVERT=${CONVERT:-convert}
out=assets/pictures
mkdir -p "$out/scanmodes" "$out/brands" "$out/devices"

# -strip keeps time stamps and tool versions out of the files.
draw() {  # file size background fill draw-command
  "$CONVERT" -size "$2" "xc:$3" -fill "$4" -draw "$5" -strip -define png:exclude-chunks=date,time "PNG8:$1"
}

draw "$out/scanmodes/ContentNonOverlapping.png" 48x48 white '#2a7ab0' 'rectangle 8,8 40,40'
draw "$out/scanmodes/ContentOverlapping.png"    48x48 white '#2a7ab0' 'rectangle 6,6 30,30 rectangle 18,18 42,42'
draw "$out/scanmodes/FileSystemUndelete.png"    48x48 white '#3c9a4c' 'circle 24,24 24,8'
draw "$out/scanmodes/FileSystemNormal.png"      48x48 white '#3c9a4c' 'rectangle 8,14 40,34'
draw "$out/scanmodes/FileSystemExtended.png"    48x48 white '#3c9a4c' 'rectangle 4,10 44,38'

for brand in Canon Nikon Sony Olympus Panasonic Pentax Fujifilm; do
  # A colour per brand from its name, so the pictures differ.
  colour=$(printf '%s' "$brand" | md5sum | cut -c1-6)
  draw "$out/brands/$brand.png" 64x32 white "#$colour" 'roundrectangle 2,2 61,29 6,6'
done

draw "$out/devices/Virtual.png"   32x32 white '#8a8a8a' 'rectangle 6,4 26,28'
draw "$out/devices/CDDVD.png"     32x32 white '#b08a2a' 'circle 16,16 16,3'
draw "$out/devices/USB.png"       32x32 white '#2a7ab0' 'rectangle 10,2 22,30'
draw "$out/devices/Removable.png" 32x32 white '#6a4ab0' 'rectangle 4,8 28,24'
draw "$out/devices/Disk.png"      32x32 white '#404040' 'rectangle 2,10 30,22'
