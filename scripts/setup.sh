#!/usr/bin/env bash
# Installs what a task needs on a Debian machine, and only what is missing.
# Usage: scripts/setup.sh build|run|test|bench|fuzz|package
set -euo pipefail

profile=${1:-build}
build_packages=(g++ cmake make libboost1.81-dev libboost-json1.81-dev libboost-url1.81-dev
                libcli11-dev libspdlog-dev libgtest-dev libgmock-dev libbenchmark-dev libqrcodegencpp-dev
                libjpeg62-turbo-dev libwebp-dev libpng-dev zlib1g-dev libgif-dev)
# The fuzz targets: clang with libFuzzer and the sanitizer runtimes, python3 for the socket fuzzer.
fuzz_packages=(clang libclang-rt-14-dev python3)
# CPack's Debian package: dpkg-shlibdeps works out the dependencies, gzip packs the manual page.
package_packages=(dpkg-dev gzip)
case "$profile" in
  build) packages=("${build_packages[@]}") ;;
  run)   packages=("${build_packages[@]}" xdg-utils) ;;
  test)  packages=("${build_packages[@]}" "${fuzz_packages[@]}" "${package_packages[@]}" chromium ffmpeg curl
                 zbar-tools libimage-exiftool-perl desktop-file-utils man-db) ;;
  bench) packages=("${build_packages[@]}" chromium ffmpeg curl nginx-light wrk libvips-tools libimage-exiftool-perl) ;;
  fuzz)  packages=("${build_packages[@]}" "${fuzz_packages[@]}") ;;
  package) packages=("${build_packages[@]}" "${package_packages[@]}") ;;
  *) echo "usage: $0 build|run|test|bench|fuzz|package" >&2; exit 2 ;;
esac

# The web app's tooling wants Node.js 20.19 or newer; Debian's own package is used only when
# the machine has no node at all.
node_ok() { node -e 'const [a, b] = process.versions.node.split(".").map(Number); process.exit(a > 20 || (a === 20 && b >= 19) ? 0 : 1)' 2>/dev/null; }
command -v node >/dev/null || packages+=(nodejs npm)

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

node_ok || echo "warning: the web app build needs Node.js 20.19 or newer; found $(node --version 2>/dev/null || echo none)" >&2
