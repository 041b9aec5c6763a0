#!/usr/bin/env bash
# Draws the program's pictures with ImageMagick: the application icon (32 x 32
# .png and .ico, and the other desktop sizes drawn from it and from the scalable
# quendal.svg) and the buttons' 64 x 16 glyph strips (up, disabled, down,
# held down). All use the 16 standard VGA colours; a glyph strip's background
# is olive, which its bottom-left pixel hands to the button as transparent.
# Run from anywhere; writes next to this script.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

bg='#808000'
png8() { convert "$@" -strip -colors 16 -define png:exclude-chunk=date,time "PNG8:${@: -1}"; }

glyph() { # name draw-args...
  local name=$1; shift
  convert -size 16x16 "xc:$bg" "$@" +antialias "$work/$name-up.png" 2>/dev/null ||
    convert -size 16x16 "xc:$bg" +antialias "$@" "$work/$name-up.png"
  # Disabled: the picture's shape in grey with a white shadow, as Windows greys a glyph.
  convert "$work/$name-up.png" -fill black -opaque "$bg" -fill white +opaque black "$work/$name-mask.png"
  convert -size 16x16 "xc:$bg" \
    \( -size 16x16 xc:white "$work/$name-mask.png" -alpha off -compose CopyOpacity -composite -repage +1+1 \) \
    -compose over -flatten \
    \( -size 16x16 'xc:#808080' "$work/$name-mask.png" -alpha off -compose CopyOpacity -composite \) \
    -compose over -composite -crop 16x16+0+0 +repage "$work/$name-disabled.png"
  convert "$work/$name-up.png" "$work/$name-disabled.png" "$work/$name-up.png" "$work/$name-up.png" \
    +append -strip -colors 16 -define png:exclude-chunk=date,time "PNG8:$name.png"
}

# Open: an opened yellow folder.
glyph open +antialias -stroke black -fill '#FFFF00' \
  -draw 'polygon 1,3 5,3 6,4 12,4 12,6 1,6' \
  -draw 'polygon 1,6 1,13 12,13 14,8 4,8 2,13' \
  -fill '#808000' -stroke none -draw 'point 0,15' \
  -stroke black -fill '#FFFF00' -draw 'polygon 4,8 15,8 12,13 1,13'
# About: a white "i" on a blue disc.
glyph about +antialias -stroke black -fill '#0000FF' -draw 'circle 7,7 7,0' \
  -stroke none -fill white -draw 'rectangle 6,3 8,4' -draw 'rectangle 6,6 8,11' -draw 'rectangle 5,11 9,11'
# Help: a yellow "?" on a blue book.
glyph help +antialias -stroke black -fill '#000080' -draw 'rectangle 2,1 13,14' \
  -stroke none -fill white -draw 'rectangle 3,13 13,13' \
  -fill '#FFFF00' -draw 'rectangle 5,3 10,4' -draw 'rectangle 9,4 10,7' -draw 'rectangle 7,7 9,8' \
  -draw 'rectangle 7,9 8,9' -draw 'rectangle 7,11 8,12' -draw 'rectangle 4,4 5,5'
# Exit: an open door in its frame, with a green arrow leaving.
glyph exit +antialias -stroke black -fill '#C0C0C0' -draw 'rectangle 1,1 9,14' \
  -fill '#800000' -draw 'polygon 2,2 7,4 7,15 2,13' \
  -stroke none -fill '#FFFF00' -draw 'point 6,9' \
  -fill '#008000' -draw 'rectangle 9,7 12,8' -draw 'polygon 12,4 15,7 15,8 12,11'

# The application icon: a page on the scales of a balance, with a red and a green weight.
convert -size 32x32 xc:none +antialias \
  -stroke black -fill '#808080' -draw 'rectangle 15,6 16,28' -draw 'rectangle 8,28 23,30' \
  -draw 'rectangle 2,10 29,11' \
  -fill white -draw 'polygon 3,12 12,12 15,15 15,26 3,26' \
  -fill '#C0C0C0' -draw 'polygon 12,12 15,15 12,15' \
  -stroke '#000080' -draw 'line 5,17 12,17' -draw 'line 5,20 12,20' -draw 'line 5,23 10,23' \
  -stroke black -fill '#FF0000' -draw 'rectangle 18,20 23,26' \
  -fill '#008000' -draw 'rectangle 24,22 28,26' \
  -fill '#FFFF00' -draw 'circle 15,4 15,2' \
  -strip -colors 16 -define png:exclude-chunk=date,time PNG8:quendal.png
convert quendal.png -colors 16 quendal.ico

# The desktop icon in every size the menus ask for: the 32 x 32 picture enlarged
# pixel for pixel where the factor is whole, reduced for 16, and drawn from the
# scalable quendal.svg (the same picture) for 48 (needs rsvg-convert).
convert quendal.png -filter box -resize 16x16 -strip -define png:exclude-chunk=date,time PNG32:quendal-16.png
for size in 64 128 256; do
  convert quendal.png -filter point -resize "${size}x${size}" -strip \
    -define png:exclude-chunk=date,time "PNG32:quendal-$size.png"
done
rsvg-convert -w 48 -h 48 quendal.svg | convert - -strip -define png:exclude-chunk=date,time PNG32:quendal-48.png
