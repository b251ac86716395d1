#!/usr/bin/env bash
# Builds (once) a photo-library-like tree for scan benchmarks and prints its path:
# 100,000 empty files (80 % pictures and videos, 20 % other files) in 1,000 folders three
# levels deep, plus a few dot folders that a scan must not enter. SCAN_TREE_FILES=1000000
# (or GLIMMERDECK_TREE_FILES, a multiple of 10,000) builds as many years of the same shape instead.
#   make_scan_tree.sh [DATA_DIR]   (default: build/bench-data in the repository)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
data=${1:-${GLIMMERDECK_BENCH_DATA:-$repo/build/bench-data}}
files=${GLIMMERDECK_TREE_FILES:-${SCAN_TREE_FILES:-100000}}
years=$((files / 10000))
suffix=$([[ $files == 100000 ]] && echo "" || echo "-$files")
tree=$data/scan-tree$suffix
done_marker=$data/scan-tree$suffix.complete

if [[ -f $done_marker ]]; then
    echo "$tree"
    exit 0
fi

rm -rf "$tree"
mkdir -p "$tree"

# Leaf folders of 100 files each: 80 media, 20 others. Python makes them: a shell loop takes
# minutes per 100,000 files.
python3 - "$tree" "$years" <<'EOF'
import os, sys
tree, years = sys.argv[1], int(sys.argv[2])
media = ["IMG_%04d.JPG", "DSC%05d.jpg", "img (%d).jpg", "2023-01-%02d 12.30.45.jpg", "PXL_20230105_1230%04d.jpg",
         "VID_2023%04d.mp4", "Holiday Photo %d.png", "scan%03d.webp"]
other = ["notes%d.txt", "IMG_%04d.xmp", "clip%d.mov", "Thumbs%d.db"]
for a in range(years):
    for b in range(10):
        for c in range(10):
            leaf = f"{tree}/year {2010 + a}/album {b}/day{c}"
            os.makedirs(leaf, exist_ok=True)
            for i in range(100):
                n = a * 10000 + b * 1000 + c * 100 + i
                pattern = other[n % len(other)] if i % 5 == 4 else media[n % len(media)]
                os.close(os.open(f"{leaf}/{pattern % n}", os.O_CREAT | os.O_WRONLY, 0o644))
EOF

# Dot folders with media in them, which must stay unseen.
for hidden in ".thumbnails" "year 2010/.cache" "year 2015/album 3/.trash"; do
    mkdir -p "$tree/$hidden"
    touch "$tree/$hidden/"{1..50}.jpg
done

touch "$done_marker"
echo "$tree"
