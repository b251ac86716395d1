#!/usr/bin/env bash
# End-to-end scan cost on the real server: a recursive POST /api/scan of a 100,000-file tree
# (SCAN_TREE_FILES=1000000: the large one), timed beside `find ROOT -type f` on the same tree in
# the same run, and the server's resident memory before and after it stores that one session.
#   bench/scan.sh            (GLIMMERDECK_BINARY, GLIMMERDECK_BENCH_DATA and RUNS may be set)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
binary=${GLIMMERDECK_BINARY:-$repo/build/glimmerdeck}
runs=${RUNS:-5}

source "$repo/bench/scan_server.sh"

fail() {
    echo "$1" >&2
    echo "--- server output (last lines) ---" >&2
    tail -n 20 "$workdir/server.log" >&2
    exit 1
}

now_ns() { date +%s%N; }
rss_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$server/status"; }

post_scan() {
    curl -s -o "$1" -w '%{http_code}' -X POST -H 'Content-Type: application/json' -d "$body" "$url/api/scan"
}

time_find() {
    local start end
    start=$(now_ns)
    find "$tree" -type f >/dev/null
    end=$(now_ns)
    echo $(((end - start) / 1000))
}

time_scan() {
    local start end status
    start=$(now_ns)
    status=$(post_scan /dev/null)
    end=$(now_ns)
    if [[ $status != 200 ]]; then
        fail "POST /api/scan answered $status"
    fi
    echo $(((end - start) / 1000))
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Memory first, while the server holds no session yet. Every timed scan below stores one
# more session, so the growth over them shows what further sessions cost on average.
rss_before=$(rss_kib)
status=$(post_scan "$workdir/response.json")
rss_after=$(rss_kib)
if [[ $status != 200 ]]; then
    fail "POST /api/scan answered $status: $(head -c 300 "$workdir/response.json" 2>/dev/null)"
fi
# Bytes of an item's path text: its relative path (the session keeps the root once).
read -r items text_bytes < <(python3 - "$workdir/response.json" <<'EOF'
import json, sys
scan = json.load(open(sys.argv[1], encoding="utf-8"))
print(scan["total"], sum(len(item["relative_path"].encode()) for item in scan["items"]))
EOF
)

# Warm the caches, then alternate the two so that both meet the same conditions.
time_find >/dev/null
time_scan >/dev/null
find_times=()
scan_times=()
for _ in $(seq "$runs"); do
    find_times+=("$(time_find)")
    scan_times+=("$(time_scan)")
done
rss_end=$(rss_kib)
find_us=$(printf '%s\n' "${find_times[@]}" | median)
scan_us=$(printf '%s\n' "${scan_times[@]}" | median)

awk -v find="$find_us" -v scan="$scan_us" -v runs="$runs" -v items="$items" \
    -v before="$rss_before" -v after="$rss_after" -v end="$rss_end" -v texts="$text_bytes" 'BEGIN {
    printf "tree: %d media items found\n", items
    printf "find ROOT -type f        %8.1f ms (median of %d)\n", find / 1000, runs
    printf "POST /api/scan recursive %8.1f ms (median of %d)\n", scan / 1000, runs
    printf "ratio scan / find        %8.2f (target <= %s)\n", scan / find, (items > 500000 ? "2.0" : "1.5")
    sessions = runs + 1
    printf "server RSS               %8.1f MiB before, %.1f MiB after one session, %.1f MiB after %d more\n",
           before / 1024, after / 1024, end / 1024, sessions
    printf "bytes per item           %8.0f above its path text, first session (target <= 150)\n",
           ((after - before) * 1024 - texts) / items
    printf "                         %8.0f on average over the %d further sessions\n",
           ((end - after) * 1024 / sessions - texts) / items, sessions
}'
