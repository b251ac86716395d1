# Sourced by the scan benchmarks: builds (once) the 100,000-file tree and starts the real server
# on a free loopback port without a start-up scan. Expects `repo` and `binary`; sets `tree`,
# `url`, `body` (a recursive scan request for the tree), `workdir` and `server`, and stops the
# server on exit.

if [[ ! -x $binary ]]; then
    echo "no server binary at $binary (build it first)" >&2
    exit 1
fi

echo "preparing the tree (built once, then reused)..."
tree=$("$repo/bench/make_scan_tree.sh")

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
url=http://127.0.0.1:$port
body=$(python3 -c 'import json, sys; print(json.dumps({"path": sys.argv[1], "recursive": True}))' "$tree")
workdir=$(mktemp -d)

"$binary" --no-open --port "$port" >"$workdir/server.log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; rm -rf "$workdir"' EXIT

for _ in $(seq 100); do
    curl -s -o /dev/null "$url/api/scan/initial" && break
    sleep 0.1
done
