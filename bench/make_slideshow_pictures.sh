#!/usr/bin/env bash
# Makes (once, cached) the picture folders of the camera benchmarks and prints their parent:
#   camera-thumbs/  COUNT distinct 6000 x 4000 JPEGs of about 9 MB with an EXIF block and an
#                   embedded 160 x 107 thumbnail, as cameras write them;
#   camera-bare/    the same pictures without the EXIF block;
#   small/          COUNT pictures of 256 x 171, the peer.
# Usage: bench/make_slideshow_pictures.sh   (COUNT and GLIMMERDECK_CAMERA_CACHE may be set)
set -euo pipefail

count=${COUNT:-60}
cache=${GLIMMERDECK_CAMERA_CACHE:-/tmp/glimmerdeck-camera-pictures-$count}
if [[ -f $cache/done ]]; then
  echo "$cache"
  exit 0
fi

rm -rf "$cache"
mkdir -p "$cache"/{camera-thumbs,camera-bare,small,work}
ffmpeg_quiet() { ffmpeg -hide_banner -loglevel error -y "$@"; }

# Moving test pattern frames with sensor-like grain: each frame differs, and the grain keeps
# the JPEGs as large as a camera's.
ffmpeg_quiet -f lavfi -i "testsrc2=size=6000x4000:rate=1" -frames:v "$count" \
  -vf "noise=alls=18:allf=u" -q:v 2 "$cache/camera-bare/IMG_%04d.jpg"
ffmpeg_quiet -f lavfi -i "testsrc2=size=256x171:rate=1" -frames:v "$count" \
  -q:v 3 "$cache/small/small_%04d.jpg"

for picture in "$cache"/camera-bare/IMG_*.jpg; do
  name=$(basename "$picture")
  thumb=$cache/work/$name
  ffmpeg_quiet -i "$picture" -vf scale=160:107 -q:v 5 "$thumb"
  exiftool -q -q -o "$cache/camera-thumbs/$name" -Make=Glimmer -Model="Bench Camera" \
    -Orientation#=1 -DateTimeOriginal="2024:06:01 12:00:00" "-ThumbnailImage<=$thumb" "$picture"
done
rm -rf "$cache/work"
touch "$cache/done"
echo "$cache"
