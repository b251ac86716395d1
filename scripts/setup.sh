#!/usr/bin/env bash
# Installs what a task needs on a Debian machine, and only what is missing.
# Usage: scripts/setup.sh build|run|test|bench
set -euo pipefail

profile=${1:-build}
build_packages=(g++ cmake make libboost1.81-dev libboost-json1.81-dev libboost-url1.81-dev
                libcli11-dev libspdlog-dev libgtest-dev libgmock-dev libbenchmark-dev)
case "$profile" in
  build) packages=("${build_packages[@]}") ;;
  run)   packages=("${build_packages[@]}" xdg-utils) ;;
  test)  packages=("${build_packages[@]}" chromium ffmpeg curl) ;;
  bench) packages=("${build_packages[@]}" chromium ffmpeg curl nginx-light wrk) ;;
  *) echo "usage: $0 build|run|test|bench" >&2; exit 2 ;;
esac

# The web app's tooling wants Node.js 20 or newer; Debian's own package is used only when
# the machine has no node at all.
node_major=$(node -p 'process.versions.node.split(".")[0]' 2>/dev/null || echo 0)
if [ "$node_major" -lt 20 ]; then
  packages+=(nodejs npm)
fi

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

node_major=$(node -p 'process.versions.node.split(".")[0]' 2>/dev/null || echo 0)
if [ "$node_major" -lt 20 ]; then
  echo "warning: Node.js $node_major is older than 20; the web app build may fail" >&2
fi
