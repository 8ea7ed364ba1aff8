#!/usr/bin/env bash
# Builds the Debian package tintwell_<version>-1_<arch>.deb: a Release build
# with Debian's hardening flags, installed into the package by CPack, then
# checked by lintian (any error fails the script).
#   scripts/package.sh [OUT_DIR [BUILD_DIR]]
# The package lands in OUT_DIR (default: the repository's top folder); the
# build lives in BUILD_DIR (default: build/package).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$top}")
build=$(realpath -m "${2:-$top/build/package}")
"$top/scripts/setup.sh" package

# The compiler and linker flags Debian builds its packages with.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CPPFLAGS=$(dpkg-buildflags --get CPPFLAGS)
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $CPPFLAGS"
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
export CXXFLAGS LDFLAGS

cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DTINTWELL_PACKAGE=ON >/dev/null
cmake --build "$build"
mkdir -p "$out"
(cd "$build" && cpack -B "$build/cpack" >/dev/null)
deb=$(cd "$build/cpack" && ls tintwell_*.deb)
mv -f "$build/cpack/$deb" "$out/$deb"
echo "package: $out/$deb ($(du -k "$out/$deb" | cut -f1) kB)"

# lintian: errors fail the build; warnings and notes are printed.
if ! lintian --fail-on error "$out/$deb"; then
  echo "lintian found errors in $out/$deb" >&2
  exit 1
fi
