#!/usr/bin/env bash
# Renders the program's pictures from their SVG drawings. The results are
# committed, so building never runs this; run it after changing a drawing.
#   needs: rsvg-convert (librsvg2-bin), convert (imagemagick), cjpeg (libjpeg-turbo-progs)
set -euo pipefail
cd "$(dirname "$0")/.."

id=io.github.tintwell.Tintwell
convert=/usr/bin/convert # the real ImageMagick, not a stand-in earlier in PATH

# Program icon, hicolor sizes (RGBA).
for n in 16 32 48 64 128 256; do
  dir=icons/hicolor/${n}x${n}/apps
  mkdir -p "$dir"
  rsvg-convert -w "$n" -h "$n" tintwell.svg -o "$dir/$id.png"
done

# Exit button picture: 27x27, 8-bit RGB, no alpha channel.
rsvg-convert artwork/exit.svg | "$convert" png:- -background '#f0f0f0' -alpha remove -alpha off \
  -strip -type TrueColor -define png:color-type=2 PNG24:exit.png

# Version box logo: 500x250 baseline JPEG, no chroma subsampling so the lettering stays sharp.
rsvg-convert artwork/logo.svg | "$convert" png:- -background '#ffffff' -alpha remove -alpha off ppm:- |
  cjpeg -quality 92 -sample 1x1 -optimize -outfile logo.jpg
