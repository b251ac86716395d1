#!/usr/bin/env bash
# Renditions of 24-MP camera JPEGs by the real server, beside vipsthumbnail on the same files:
#  (a) throughput per core, to a 256-px tile and to 1920 x 1080: pictures per CPU second of the
#      server (one request at a time, cache off) against vipsthumbnail with all files in one
#      process and VIPS_CONCURRENCY=1; target >= 1.0 x;
#  (b) the server's peak resident memory while 20 tiles and 2 stage renditions are made at
#      once, beside vipsthumbnail's for the same 22 renditions; target < 200 MiB.
#   bench/renditions.sh   (GLIMMERDECK_BINARY and GLIMMERDECK_BENCH_DATA may be set)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
binary=${GLIMMERDECK_BINARY:-$repo/build/glimmerdeck}
[[ -x $binary ]] || { echo "no server binary at $binary (build it first)" >&2; exit 1; }
command -v vipsthumbnail >/dev/null || { echo "vipsthumbnail missing (apt-get install libvips-tools)" >&2; exit 1; }

echo "preparing ten 6000 x 4000 JPEGs (made once, then reused)..."
pictures=$("$repo/bench/make_camera_pictures.sh")
files=("$pictures"/*.jpg)
count=${#files[@]}
workdir=$(mktemp -d)
server=""
stop_server() {
    if [[ -n $server ]]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
    server=""
}
trap 'stop_server; rm -rf "$workdir"' EXIT

start_server() {
    port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    url=http://127.0.0.1:$port
    "$binary" --no-open --port "$port" --dir "$pictures" "$@" >"$workdir/server.log" 2>&1 &
    server=$!
    for _ in $(seq 100); do
        curl -s -o /dev/null "$url/api/scan/initial" && return
        sleep 0.1
    done
    echo "the server did not start" >&2
    exit 1
}

# User plus system CPU seconds of a process so far.
cpu_seconds() { awk -v tick="$(getconf CLK_TCK)" '{ print ($14 + $15) / tick }' "/proc/$1/stat"; }

server_rate() {  # box width, box height -> pictures per CPU second
    local before after
    before=$(cpu_seconds "$server")
    for ((i = 0; i < count; i++)); do
        curl -sf -o /dev/null "$url/api/image/initial/$i?w=$1&h=$2" || { echo "rendition $i failed" >&2; exit 1; }
    done
    after=$(cpu_seconds "$server")
    awk -v n="$count" -v a="$before" -v b="$after" 'BEGIN { printf "%.3f", n / (b - a) }'
}

vips_rate() {  # size argument -> pictures per CPU second
    mkdir -p "$workdir/vips"
    /usr/bin/time -f '%U %S' -o "$workdir/vips.time" env VIPS_CONCURRENCY=1 \
        vipsthumbnail -s "$1" -o "$workdir/vips/%s.jpg[Q=85]" "${files[@]}"
    awk -v n="$count" '{ printf "%.3f", n / ($1 + $2) }' "$workdir/vips.time"
}

start_server --rendition-cache 0
curl -sf -o /dev/null "$url/api/image/initial/0?w=64&h=64"  # warm the page cache and the pool
vips_rate 64 >/dev/null
echo "(a) rendition throughput per core, $count pictures of 6000 x 4000"
for box in "256 256" "1920 1080"; do
    read -r w h <<<"$box"
    ours=$(server_rate "$w" "$h")
    theirs=$(vips_rate "${w}x${h}")
    awk -v box="${w}x${h}" -v a="$ours" -v b="$theirs" 'BEGIN {
        printf "  to %-9s  glimmerdeck %6.2f pictures/CPU s   vipsthumbnail %6.2f   ratio %.2f x (target >= 1.0)\n", box, a, b, a / b }'
done
stop_server

start_server
rss_start=$(awk '/^VmRSS:/ { print $2 }' "/proc/$server/status")
pids=()
for ((i = 0; i < 20; i++)); do
    box=$((i < count ? 256 : 128))
    curl -sf -o /dev/null "$url/api/image/initial/$((i % count))?w=$box&h=$box" & pids+=($!)
done
for i in 0 1; do curl -sf -o /dev/null "$url/api/image/initial/$i?w=1920&h=1080" & pids+=($!); done
for pid in "${pids[@]}"; do wait "$pid" || { echo "a rendition failed" >&2; exit 1; }; done
peak=$(awk '/^VmHWM:/ { print $2 }' "/proc/$server/status")
stop_server
mkdir -p "$workdir/vips"
/usr/bin/time -f '%M' -o "$workdir/vips.rss" vipsthumbnail -s 256 -o "$workdir/vips/%s.jpg[Q=85]" "${files[@]}" "${files[@]}" \
    >/dev/null
vips_peak=$(cat "$workdir/vips.rss")
awk -v start="$rss_start" -v peak="$peak" -v vips="$vips_peak" 'BEGIN {
    printf "(b) peak RSS, 20 tiles + 2 stage renditions at once\n"
    printf "  glimmerdeck server %6.1f MiB (%.1f MiB at start; target < 200)   vipsthumbnail, 20 tiles in one process %6.1f MiB\n",
           peak / 1024, start / 1024, vips / 1024 }'
