#!/usr/bin/env bash
# Resident memory of the real server over many scans of a 100,000-file tree: the size after
# 200 recursive POST /api/scan beside its size after 10 in the same run. Only the latest scans
# are kept, so the first figure must not run away from the second.
#   bench/session_memory.sh   (GLIMMERDECK_BINARY, GLIMMERDECK_BENCH_DATA, FIRST and TOTAL may be set)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
binary=${GLIMMERDECK_BINARY:-$repo/build/glimmerdeck}
first=${FIRST:-10}
total=${TOTAL:-200}

source "$repo/bench/scan_server.sh"

rss_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$server/status"; }

scan_until() {
    local status
    while ((done_scans < $1)); do
        status=$(curl -s -o /dev/null -w '%{http_code}' -X POST -H 'Content-Type: application/json' -d "$body" "$url/api/scan")
        if [[ $status != 200 ]]; then
            echo "POST /api/scan answered $status" >&2
            tail -n 20 "$workdir/server.log" >&2
            exit 1
        fi
        done_scans=$((done_scans + 1))
    done
}

# Items of one scan and the bytes of their path texts (relative paths; the root is kept once).
read -r items text_bytes < <(curl -s -X POST -H 'Content-Type: application/json' -d "$body" "$url/api/scan" |
    python3 -c 'import json, sys; scan = json.load(sys.stdin); print(scan["total"], sum(len(i["relative_path"].encode()) for i in scan["items"]))')
sleep 1  # the freeing of what that scan left behind runs after its answer

done_scans=0
rss_start=$(rss_kib)
scan_until "$first"
rss_first=$(rss_kib)
scan_until "$total"
rss_total=$(rss_kib)

awk -v start="$rss_start" -v a="$rss_first" -v b="$rss_total" -v first="$first" -v total="$total" \
    -v items="$items" -v texts="$text_bytes" 'BEGIN {
    printf "server RSS at start          %8.1f MiB\n", start / 1024
    printf "server RSS after %3d scans   %8.1f MiB\n", first, a / 1024
    printf "server RSS after %3d scans   %8.1f MiB\n", total, b / 1024
    printf "ratio %d / %d scans         %8.2f (target <= 1.5)\n", total, first, b / a
    # The store holds 8 sessions after the first scans (one of them was already held at start).
    printf "bytes per stored item        %8.0f above its path text, 7 more sessions of %d items (target <= 150)\n",
           ((a - start) * 1024 / 7 - texts) / items, items
}'
