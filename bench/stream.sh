#!/usr/bin/env bash
# Streams one 1 GiB file from glimmerdeck and from nginx (sendfile on) in the same run and prints
# each figure beside nginx's: whole-file throughput, random 64 KiB ranges per second, and the
# server's peak memory under 64 concurrent whole-file downloads. Medians of 5.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
binary=${GLIMMERDECK_BINARY:-$here/../build/glimmerdeck}
runs=${RUNS:-5}
file_size=$((1024 * 1024 * 1024))
downloads=64

for tool in nginx wrk curl; do
  command -v "$tool" >/dev/null || { echo "missing $tool: apt-get install nginx-light wrk curl" >&2; exit 1; }
done
[[ -x $binary ]] || { echo "no binary at $binary (build first or set GLIMMERDECK_BINARY)" >&2; exit 1; }

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

wait_for() {
  local url=$1
  for _ in $(seq 100); do
    curl -s -o /dev/null -r 0-0 "$url" && return 0
    sleep 0.1
  done
  echo "no answer from $url" >&2
  exit 1
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

mkdir -p "$work/media" "$work/nginx"
echo "writing a 1 GiB file..."
head -c "$file_size" /dev/urandom >"$work/media/big.mp4"

glimmer_port=$(free_port)
"$binary" --port "$glimmer_port" --dir "$work/media" --no-open >"$work/glimmerdeck.log" 2>&1 &
glimmer_pid=$!
pids+=("$glimmer_pid")
glimmer_url="http://127.0.0.1:$glimmer_port/api/media/initial/0"

nginx_port=$(free_port)
user_line=""
[[ $(id -u) -eq 0 ]] && user_line="user $(id -un) $(id -gn);"
cat >"$work/nginx/nginx.conf" <<CONF
$user_line
daemon off;
worker_processes auto;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 1024; }
http {
  access_log $work/nginx/access.log;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  types { video/mp4 mp4; }
  sendfile on;
  tcp_nopush off;
  server {
    listen 127.0.0.1:$nginx_port;
    root $work/media;
  }
}
CONF
nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" 2>>"$work/nginx/error.log" &
pids+=("$!")
nginx_url="http://127.0.0.1:$nginx_port/big.mp4"

wait_for "$glimmer_url"
wait_for "$nginx_url"
nginx_pids() { pgrep -P "$(cat "$work/nginx/nginx.pid")" | tr '\n' ' '; }

# Warm the page cache so that both servers read from memory.
cat "$work/media/big.mp4" >/dev/null

whole_file_speed() { curl -s -o /dev/null -w '%{speed_download}\n' "$1"; }

range_rate() {
  local out
  out=$(RANGE_FILE_SIZE=$file_size wrk -t2 -c32 -d10s -s "$here/range.lua" "$1")
  if grep -q 'Non-2xx' <<<"$out"; then echo "non-206 answers from $1" >&2; fi
  awk '/Requests\/sec:/ { print $2 }' <<<"$out"
}

peak_kib() { awk '/VmHWM/ { sum += $2 } END { print sum }' $(for p in "$@"; do echo "/proc/$p/status"; done); }

# Peak memory while 64 clients each fetch the whole file; the peak is reset first where the
# kernel allows it, so each run counts on its own.
concurrent_peak() {
  local url=$1; shift
  for p in "$@"; do echo 5 >"/proc/$p/clear_refs" 2>/dev/null || true; done
  local clients=()
  for _ in $(seq "$downloads"); do
    curl -s -o /dev/null "$url" &
    clients+=("$!")
  done
  wait "${clients[@]}"
  peak_kib "$@"
}

alive() {
  kill -0 "$glimmer_pid" 2>/dev/null && return 0
  echo "glimmerdeck exited during the run: $(tail -n 3 "$work/glimmerdeck.log")" >&2
  exit 1
}

declare -A samples
for run in $(seq "$runs"); do
  echo "run $run of $runs..."
  alive
  samples[speed_g]+="$(whole_file_speed "$glimmer_url") "
  samples[speed_n]+="$(whole_file_speed "$nginx_url") "
  samples[ranges_g]+="$(range_rate "$glimmer_url") "
  alive
  samples[ranges_n]+="$(range_rate "$nginx_url") "
  samples[memory_g]+="$(concurrent_peak "$glimmer_url" "$glimmer_pid") "
  alive
  # shellcheck disable=SC2046
  samples[memory_n]+="$(concurrent_peak "$nginx_url" $(nginx_pids)) "
done

pick() { tr ' ' '\n' <<<"${samples[$1]}" | grep . | median; }
speed_g=$(pick speed_g); speed_n=$(pick speed_n)
ranges_g=$(pick ranges_g); ranges_n=$(pick ranges_n)
memory_g=$(pick memory_g); memory_n=$(pick memory_n)

verdict() { awk -v v="$1" -v t="$2" -v op="$3" 'BEGIN { ok = op == ">=" ? v >= t : v < t; print ok ? "ok" : "MISSED" }'; }

echo
printf '%-34s %14s %14s %8s  %s\n' "figure (median of $runs)" glimmerdeck nginx ratio target
speed_ratio=$(ratio "$speed_g" "$speed_n")
printf '%-34s %14s %14s %8s  %s\n' "whole 1 GiB file, MiB/s" \
  "$(awk -v v="$speed_g" 'BEGIN { printf "%.0f", v / 1048576 }')" \
  "$(awk -v v="$speed_n" 'BEGIN { printf "%.0f", v / 1048576 }')" "$speed_ratio" \
  ">= 0.9 $(verdict "$speed_ratio" 0.9 '>=')"
ranges_ratio=$(ratio "$ranges_g" "$ranges_n")
printf '%-34s %14s %14s %8s  %s\n' "random 64 KiB ranges, requests/s" "$ranges_g" "$ranges_n" "$ranges_ratio" \
  ">= 0.8 $(verdict "$ranges_ratio" 0.8 '>=')"
memory_g_mib=$(awk -v v="$memory_g" 'BEGIN { printf "%.1f", v / 1024 }')
memory_n_mib=$(awk -v v="$memory_n" 'BEGIN { printf "%.1f", v / 1024 }')
printf '%-34s %14s %14s %8s  %s\n' "$downloads downloads, peak RSS MiB" "$memory_g_mib" "$memory_n_mib" \
  "$(ratio "$memory_g" "$memory_n")" "< 64 $(verdict "$memory_g_mib" 64 '<')"
echo "(nginx's memory is the sum over its workers)"
