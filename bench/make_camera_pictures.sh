#!/usr/bin/env bash
# Makes (once) ten distinct 6000 x 4000 camera-like JPEGs of about 9 MB each: ffmpeg's moving
# test pattern under fresh grain in every frame, at high quality. Prints their folder.
#   make_camera_pictures.sh [DATA_DIR]   (default: build/bench-data in the repository)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
data=${1:-${GLIMMERDECK_BENCH_DATA:-$repo/build/bench-data}}
folder=$data/camera-24mp
done_marker=$data/camera-24mp.complete

if [[ ! -f $done_marker ]]; then
    rm -rf "$folder"
    mkdir -p "$folder"
    ffmpeg -loglevel error -f lavfi -i "testsrc2=size=6000x4000:rate=1,noise=alls=24:allf=t+u" \
           -frames:v 10 -q:v 2 "$folder/camera%02d.jpg" >&2
    touch "$done_marker"
fi
echo "$folder"
