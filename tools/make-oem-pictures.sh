#!/usr/bin/env bash
# Draws the scan-mode pictures that the shipped OEM source
# (assets/oem/VX5.oem.xml) names. Plain shapes, no text, so the bytes do not
# depend on the fonts installed. The pictures of the wizard's windows, the
# device icons and the brand badges come from tools/make-gui-pictures.sh.
# Needs ImageMagick (tools/install-deps.sh). Run from anywhere; rewrites
# assets/pictures/.
set -euo pipefail
cd "$(dirname "$0")/.."
CONVERT=${CONVERT:-convert}
out=assets/pictures
mkdir -p "$out/scanmodes"

# -strip keeps time stamps and tool versions out of the files.
draw() {  # file size background fill draw-command
  "$CONVERT" -size "$2" "xc:$3" -fill "$4" -draw "$5" -strip -define png:exclude-chunks=date,time "PNG8:$1"
}

draw "$out/scanmodes/ContentNonOverlapping.png" 48x48 white '#2a7ab0' 'rectangle 8,8 40,40'
draw "$out/scanmodes/ContentOverlapping.png"    48x48 white '#2a7ab0' 'rectangle 6,6 30,30 rectangle 18,18 42,42'
draw "$out/scanmodes/FileSystemUndelete.png"    48x48 white '#3c9a4c' 'circle 24,24 24,8'
draw "$out/scanmodes/FileSystemNormal.png"      48x48 white '#3c9a4c' 'rectangle 8,14 40,34'
draw "$out/scanmodes/FileSystemExtended.png"    48x48 white '#3c9a4c' 'rectangle 4,10 44,38'

