#!/bin/sh
# What a user does for a PNG or JPEG without --format: huecast's bitmap,
# then ImageMagick's convert of it to the format of OUTPUT's extension (its
# default settings).
#
#   bmp_then_convert.sh HUECAST FRAME OUTPUT.PNG|OUTPUT.JPG
#
# The bitmap is kept beside OUTPUT, as a user would have it.
set -e
bitmap="${3%.*}.BMP"
"$1" "$2" "$bitmap"
exec /usr/bin/convert "$bitmap" "$3"
