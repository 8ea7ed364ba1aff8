#!/usr/bin/env bash
# Installs the Debian 12 packages Tintwell needs, and only those that are missing.
#   scripts/setup.sh run      what building and running the program needs
#   scripts/setup.sh package  that, plus what building the Debian package needs
#   scripts/setup.sh test     all of that, plus what the tests, benchmarks and checks need
set -euo pipefail

mode=${1:-run}

run_pkgs=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-translations-l10n
  qt6-svg-dev qt6-image-formats-plugins
  libjpeg62-turbo-dev libpng-dev libtiff-dev
  libemf2svg-dev librsvg2-dev libwmf-dev
  fonts-ipafont-gothic fonts-ipafont-mincho fonts-urw-base35
)
package_pkgs=(
  dpkg-dev file lintian
)
test_pkgs=(
  libgtest-dev libbenchmark-dev
  clang-format
  xvfb xauth xdotool xclip x11-utils x11-xserver-utils x11-xkb-utils libxcb1-dev openbox
  sway wtype wl-clipboard grim jq clipman qt6-wayland libwayland-dev libwayland-bin
  dbus-daemon
  desktop-file-utils appstream
  clang libclang-rt-14-dev
)

case "$mode" in
  run) pkgs=("${run_pkgs[@]}") ;;
  package) pkgs=("${run_pkgs[@]}" "${package_pkgs[@]}") ;;
  test) pkgs=("${run_pkgs[@]}" "${package_pkgs[@]}" "${test_pkgs[@]}") ;;
  *) echo "usage: $0 run|package|test" >&2; exit 2 ;;
esac

missing=()
for p in "${pkgs[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ "$status" = installed ] || missing+=("$p")
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
