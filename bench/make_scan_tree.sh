#!/usr/bin/env bash
# Builds (once) a photo-library-like tree for scan benchmarks and prints its path:
# 100,000 empty files (80 % pictures and videos, 20 % other files) in 1,000 folders three
# levels deep, plus a few dot folders that a scan must not enter.
#   make_scan_tree.sh [DATA_DIR]   (default: build/bench-data in the repository)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
data=${1:-${GLIMMERDECK_BENCH_DATA:-$repo/build/bench-data}}
tree=$data/scan-tree
done_marker=$data/scan-tree.complete

if [[ -f $done_marker ]]; then
    echo "$tree"
    exit 0
fi

rm -rf "$tree"
mkdir -p "$tree"

media_names=(IMG_%04d.JPG DSC%05d.jpg "img (%d).jpg" "2023-01-%02d 12.30.45.jpg" PXL_20230105_1230%04d.jpg
             VID_2023%04d.mp4 "Holiday Photo %d.png" scan%03d.webp)
other_names=(notes%d.txt IMG_%04d.xmp clip%d.mov "Thumbs%d.db")

# 1,000 leaf folders of 100 files each: 80 media, 20 others.
for a in $(seq 0 9); do
    for b in $(seq 0 9); do
        for c in $(seq 0 9); do
            leaf="$tree/year 20$((10 + a))/album $b/day$c"
            mkdir -p "$leaf"
            names=()
            for i in $(seq 0 99); do
                n=$((a * 10000 + b * 1000 + c * 100 + i))
                if ((i % 5 == 4)); then
                    pattern=${other_names[$((n % ${#other_names[@]}))]}
                else
                    pattern=${media_names[$((n % ${#media_names[@]}))]}
                fi
                # shellcheck disable=SC2059
                printf -v name "$pattern" "$n"
                names+=("$leaf/$name")
            done
            touch "${names[@]}"
        done
    done
done

# Dot folders with media in them, which must stay unseen.
for hidden in ".thumbnails" "year 2010/.cache" "year 2015/album 3/.trash"; do
    mkdir -p "$tree/$hidden"
    touch "$tree/$hidden/"{1..50}.jpg
done

touch "$done_marker"
echo "$tree"
