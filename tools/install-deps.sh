#!/usr/bin/env bash
# Installs every Debian package VX5 needs to build, test and run.
# Does nothing when all of them are present; otherwise runs apt-get update once
# and installs what is missing (through sudo when not root).
# With --fixtures it also installs the tools that remake the committed test
# files (tools/fixtures); the tests themselves do not need them.
set -euo pipefail

PACKAGES=(
  # toolchain; lld links faster than the default linker (CMakeLists.txt)
  build-essential cmake ninja-build pkg-config lld
  # the LayerOrder test (tools/check-layers.py) reads the README and the includes
  python3
  # compiler cache shared by every build folder and clone (see CMakeLists.txt)
  ccache
  # tests
  libgtest-dev libgmock-dev googletest
  # libraries
  libboost-dev zlib1g-dev libpcre3-dev
  # SHA-256 of recovered files in vx5-recover's report
  nettle-dev
  # disc recording: CD/DVD writers and ISO 9660 + Joliet images
  libburn-dev libisofs-dev
  # language files (XML) and the Lua code inside translated strings
  libtinyxml-dev liblua5.1-0-dev
  # decoding found pictures (wxImage, no display) and camera raws (dcraw_emu)
  libwxgtk3.2-dev libraw-bin
  # camera raws in the kept helper vx5-raw-picture: LibRaw itself
  libraw-dev
  # pictures of found movies (the helper vx5-movie-frame): FFmpeg's libraries
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
  # pictures of found HEIC and AVIF photos, decoded by libheif in the same helper
  libheif-dev
  # bsdtar checks the RAR archives that the recognizer tests build
  libarchive-tools
  # xorriso reads back the discs that the disc-recording tests write
  xorriso
  # xmllint checks vx5-recover's reports against DFXML's schema
  libxml2-utils
  # opening folders and links without a shell
  xdg-utils
  # test images: FAT and exFAT file systems, real pictures
  dosfstools mtools exfatprogs fdisk imagemagick
  # NTFS test volumes: mkntfs, and the ntfs-3g driver that writes fragmented,
  # compressed, sparse and deleted files into them
  ntfs-3g
  # an ext4 image for the volume-label test (mkfs.ext4)
  e2fsprogs
  # a long WAV made at test time for the small-cache scan
  sox
  # movies and pictures made at test time for the card and bad-sector scans
  ffmpeg
  # benchmarks: peak memory with /usr/bin/time -v
  time
  # independent metadata reader for the expected values of picture fixtures
  libimage-exiftool-perl
  # GUI tests: a virtual X server and one fixed font family
  xvfb xauth fonts-dejavu-core
  # GUI tests under real window managers (tests/gui/under-wm.sh): two of
  # Debian's, and xprop to see when one has taken the screen
  openbox metacity x11-utils
  # test icons and cursors
  icoutils
  # the wizard's pictures: Tango icons (tools/make-gui-pictures.sh, which also
  # draws with the DejaVu font above)
  tango-icon-theme
  # JPEG fixtures and their expected facts: cjpeg, djpeg's marker trace
  libjpeg-turbo-progs
  # make fuzz: clang with libFuzzer and its sanitizer runtimes
  clang-14 libfuzzer-14-dev libclang-rt-14-dev
)

if [ "${1:-}" = "--fixtures" ]; then
  PACKAGES+=(
    # tools/fixtures/make-recognizer-fixtures.sh (ffmpeg also for make-movie-fixtures.sh
    # and make-movie-frame-fixtures.sh)
    # (graphicsmagick: a version 4 bitmap header, which ImageMagick 6 cannot write)
    netpbm ffmpeg sox abcmidi gcab tar scratch graphicsmagick
    # tools/fixtures/make-more-audio-fixtures.sh: sox writes AMR only with every format library
    libsox-fmt-all
    # tools/fixtures/make-audio-fixtures.sh (ffmpeg, and lame for a CRC-protected stream)
    lame
    # tools/fixtures/make-container-fixtures.sh (gsf, gs, zip, gcab)
    libgsf-bin ghostscript zip
    # tools/fixtures/make-archive-fixtures.sh (zip, jar for a Java archive,
    # msibuild for an installer package)
    openjdk-17-jdk-headless msitools
    # tools/fixtures/make-arj-ar-pe-fixtures.sh (ar and dpkg-deb come with the toolchain)
    arj pandoc fp-utils gcc-mingw-w64-x86-64 osslsigncode openssl
    # tools/fixtures/make-asf-swf-fixtures.sh (ffmpeg, and zlib-flate for compressed Flash files)
    qpdf
    # tools/fixtures/make-heif-fixtures.sh (heif-enc, with ImageMagick and exiftool);
    # make-heif-matroska-fixtures.sh uses ImageMagick's HEIC/AVIF (libheif) and ffmpeg
    libheif-examples
    # tools/fixtures/make-png-rtf-fixtures.sh (ImageMagick, pandoc)
    # tools/fixtures/make-corpus-fixtures.sh (sox, javac of the JDK above, gpg)
    gnupg
    # bench/make-realfiles-image.py: PDFs of text and photo pages (tiff2pdf, tiffcp)
    libtiff-tools
  )
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
