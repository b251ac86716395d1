#!/usr/bin/env bash
# Builds the Debian package from a configured build tree into a scratch folder and checks what
# it holds: the file list, the dependencies, the menu entry, the manual page, the program, and
# that `cmake --install` puts the same files in place.
# Usage: tests/package/package_test.sh BUILD_DIR
set -euo pipefail

build_dir=$(realpath "$1")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

cpack --config "$build_dir/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; exit 1; }
deb=$(find "$scratch/out" -maxdepth 1 -name 'glimmerdeck_*.deb')
[ -f "$deb" ] || { echo "FAIL: no package in $scratch/out" >&2; exit 1; }

# The files, nothing more and nothing less.
expected_files="./usr/bin/glimmerdeck
./usr/share/applications/glimmerdeck.desktop
./usr/share/icons/hicolor/scalable/apps/glimmerdeck.svg
./usr/share/man/man1/glimmerdeck.1.gz"
listing=$(dpkg-deb -c "$deb")
packaged_files=$(awk '$1 !~ /^d/ {print $6}' <<<"$listing" | sort)
[ "$packaged_files" = "$expected_files" ] || fail "package files:
$packaged_files"
grep -q '^-rwxr-xr-x root/root .* ./usr/bin/glimmerdeck$' <<<"$listing" || fail "program not executable by all, or not root's"

# Only the C runtime.
depends=$(dpkg-deb -f "$deb" Depends)
[[ "$depends" =~ ^libc6\ \(\>=\ [0-9.]+\)$ ]] || fail "Depends: $depends"
[ "$(dpkg-deb -f "$deb" Package)" = glimmerdeck ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$("$build_dir/glimmerdeck" --version | cut -d' ' -f2)" ] || fail "version"

dpkg-deb -x "$deb" "$scratch/root"
root=$scratch/root
"$root/usr/bin/glimmerdeck" --version | grep -qx 'glimmerdeck [0-9.]*' || fail "the packaged program does not run"
libraries=$(ldd "$root/usr/bin/glimmerdeck")
grep -Evq 'linux-vdso|ld-linux|libc\.so|libm\.so' <<<"$libraries" &&
  fail "the packaged program needs more than the C runtime: $libraries"

# The menu entry: valid, and opening folders and every kind of file a scan admits.
entry=$root/usr/share/applications/glimmerdeck.desktop
desktop-file-validate "$entry" >"$scratch/validate.log" 2>&1 || fail "desktop-file-validate: $(cat "$scratch/validate.log")"
[ ! -s "$scratch/validate.log" ] || fail "desktop-file-validate hints: $(cat "$scratch/validate.log")"
grep -qx 'Exec=glimmerdeck %f' "$entry" || fail "Exec line"
grep -qx 'Icon=glimmerdeck' "$entry" || fail "Icon line"
grep -q '^MimeType=inode/directory;' "$entry" || fail "folders missing from MimeType"

# The icon is an SVG document.
grep -q '<svg ' "$root/usr/share/icons/hicolor/scalable/apps/glimmerdeck.svg" || fail "icon is not SVG"

# The manual page renders without warnings and covers the options and sections.
page=$root/usr/share/man/man1/glimmerdeck.1.gz
rendered=$(MANWIDTH=100 man --warnings -l "$page" 2>"$scratch/man.err")
[ ! -s "$scratch/man.err" ] || fail "man warnings: $(cat "$scratch/man.err")"
for heading in NAME SYNOPSIS DESCRIPTION OPTIONS ENVIRONMENT 'EXIT STATUS' FILES SAFETY EXAMPLES; do
  grep -q "^$heading\$" <<<"$rendered" || fail "manual page lacks $heading"
done
# Every long option that --help lists is documented.
for option in $("$build_dir/glimmerdeck" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
  grep -q -- "$option" <<<"$rendered" || fail "manual page lacks $option"
done
for variable in GLIMMERDECK_LOG NO_COLOR; do
  grep -q "$variable" <<<"$rendered" || fail "manual page lacks $variable"
done

# `make install` installs the same files under its prefix.
cmake --install "$build_dir" --prefix "$scratch/prefix" >/dev/null
installed_files=$(cd "$scratch/prefix" && find . -type f | sort)
[ "$installed_files" = "${expected_files//.\/usr\//./}" ] || fail "installed files:
$installed_files"

[ "$failures" -eq 0 ] && echo "package ok: $(basename "$deb")"
exit $((failures > 0))
