#!/usr/bin/env bash
# Installs the Debian packages Tintwell needs, and only those that are missing, on Debian 12
# (bookworm) and Debian 13 (trixie) alike.
#   scripts/setup.sh run      what building and running the program needs
#   scripts/setup.sh package  that, plus what building the Debian package needs
#   scripts/setup.sh test     all of that, plus what the tests, benchmarks and checks need
#
# Where the releases call a thing differently, an entry names the choices as "a|b": the first
# one the package archive has is taken (Debian 13 moved Qt's SVG picture plugin out of libqt6svg6
# into qt6-svg-plugins, for one).
set -euo pipefail

mode=${1:-run}

run_pkgs=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-translations-l10n
  qt6-svg-dev 'qt6-svg-plugins|libqt6svg6'
  libjpeg62-turbo-dev libpng-dev libtiff-dev libwebp-dev zlib1g-dev
  libemf2svg-dev librsvg2-dev libwmf-dev libseccomp-dev
  fonts-ipafont-gothic fonts-ipafont-mincho fonts-urw-base35
)
package_pkgs=(
  dpkg-dev file lintian qt6-wayland
)
test_pkgs=(
  libgtest-dev libbenchmark-dev
  qt6-image-formats-plugins webp
  clang-format
  xvfb xauth xdotool xclip x11-utils x11-xserver-utils x11-xkb-utils libxcb1-dev openbox
  sway wtype wl-clipboard grim jq clipman libwayland-dev libwayland-bin
  dbus-daemon
  chromium
  desktop-file-utils appstream
  clang libclang-rt-dev
)

case "$mode" in
  run) pkgs=("${run_pkgs[@]}") ;;
  package) pkgs=("${run_pkgs[@]}" "${package_pkgs[@]}") ;;
  test) pkgs=("${run_pkgs[@]}" "${package_pkgs[@]}" "${test_pkgs[@]}") ;;
  *) echo "usage: $0 run|package|test" >&2; exit 2 ;;
esac

installed() {
  [ "$(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null || true)" = installed ]
}

# An entry is satisfied when any of its choices is installed.
missing=()
for entry in "${pkgs[@]}"; do
  IFS='|' read -r -a choices <<<"$entry"
  have=
  for p in "${choices[@]}"; do installed "$p" && have=1 && break; done
  [ -n "$have" ] || missing+=("$entry")
done

[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq

# Each entry becomes the first of its choices that the archive offers.
install=()
for entry in "${missing[@]}"; do
  IFS='|' read -r -a choices <<<"$entry"
  chosen=
  for p in "${choices[@]}"; do
    if [ -n "$(apt-cache policy "$p" 2>/dev/null | sed -n 's/^  Candidate: //p' | grep -v '(none)')" ]; then
      chosen=$p
      break
    fi
  done
  [ -n "$chosen" ] || { echo "No package of the archive provides: ${entry//|/ or }" >&2; exit 1; }
  install+=("$chosen")
done

echo "Installing: ${install[*]}"
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${install[@]}"
