#!/usr/bin/env bash
# Builds (once) a photo-library-like tree for scan benchmarks and prints its path:
# FILES empty files (80 % pictures and videos, 20 % other files) in folders of 100, three
# levels deep, plus a few dot folders that a scan must not enter.
#   make_scan_tree.sh [DATA_DIR]   (default: build/bench-data in the repository)
#   GLIMMERDECK_TREE_FILES=FILES   (default 100000, a multiple of 100; other sizes get a name
#                                   of their own beside the default tree)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
data=${1:-${GLIMMERDECK_BENCH_DATA:-$repo/build/bench-data}}
files=${GLIMMERDECK_TREE_FILES:-100000}
if ((files % 100 != 0 || files <= 0)); then
    echo "GLIMMERDECK_TREE_FILES must be a positive multiple of 100" >&2
    exit 2
fi
name=scan-tree
((files == 100000)) || name=scan-tree-$files
tree=$data/$name
done_marker=$data/$name.complete

if [[ -f $done_marker ]]; then
    echo "$tree"
    exit 0
fi

rm -rf "$tree"
mkdir -p "$tree"

media_names=(IMG_%04d.JPG DSC%05d.jpg "img (%d).jpg" "2023-01-%02d 12.30.45.jpg" PXL_20230105_1230%04d.jpg
             VID_2023%04d.mp4 "Holiday Photo %d.png" scan%03d.webp)
other_names=(notes%d.txt IMG_%04d.xmp clip%d.mov "Thumbs%d.db")

# Leaf folders of 100 files each: 80 media, 20 others.
for ((leaf = 0; leaf < files / 100; leaf++)); do
    a=$((leaf / 100)) b=$((leaf / 10 % 10)) c=$((leaf % 10))
    dir="$tree/year 20$((10 + a))/album $b/day$c"
    mkdir -p "$dir"
    names=()
    for ((i = 0; i < 100; i++)); do
        n=$((leaf * 100 + i))
        if ((i % 5 == 4)); then
            pattern=${other_names[$((n % ${#other_names[@]}))]}
        else
            pattern=${media_names[$((n % ${#media_names[@]}))]}
        fi
        # shellcheck disable=SC2059
        printf -v file "$pattern" "$n"
        names+=("$dir/$file")
    done
    touch "${names[@]}"
done

# Dot folders with media in them, which must stay unseen.
for hidden in ".thumbnails" "year 2010/.cache" "year 2015/album 3/.trash"; do
    mkdir -p "$tree/$hidden"
    touch "$tree/$hidden/"{1..50}.jpg
done

touch "$done_marker"
echo "$tree"
