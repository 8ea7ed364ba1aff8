#!/usr/bin/env bash
# Runs a command in a bare Debian root, as on a new machine: the root is made once with
# debootstrap (minbase: root, nothing preinstalled), this repository is copied into it as
# /src (its build folder left out), and the command runs there as root after pivot_root, so
# that the Wayland tests' user namespace works as on a real machine (a chroot forbids one).
#   scripts/bare-root.sh RELEASE ROOT [COMMAND...]
# RELEASE is a Debian suite (bookworm, trixie), ROOT the root's folder; the command runs in
# /src and defaults to scripts/test.sh. Needs root.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 RELEASE ROOT [COMMAND...]" >&2; exit 2; }
release=$1
root=$(realpath -m "$2")
shift 2
[ $# -gt 0 ] || set -- scripts/test.sh
[ "$(id -u)" -eq 0 ] || { echo "$0 needs root (debootstrap, mounts, pivot_root)" >&2; exit 1; }
top=$(cd "$(dirname "$0")/.." && pwd)

if [ ! -x "$root/usr/bin/apt-get" ]; then
  command -v debootstrap >/dev/null || {
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap
  }
  mirror=$(sed -n 's/^URIs: *//p; s/^deb \(http[^ ]*\) .*/\1/p' /etc/apt/sources.list.d/*.sources \
    /etc/apt/sources.list 2>/dev/null | grep -m1 /debian$ || echo http://deb.debian.org/debian)
  debootstrap --variant=minbase "$release" "$root" "$mirror"
fi

# The repository as it is now, without its builds, brought over as a checkout would be: a file
# whose content changed gets the time of now (keeping the time it had here could make it look
# older than the root's own builds of it); the root's builds stay, so a second run goes on from
# the first as it would on that machine.
staging=$root/src.new
rm -rf "$staging"
mkdir -p "$staging" "$root/src"
tar -C "$top" --exclude=./build -cf - . | tar -C "$staging" -xf -
(cd "$root/src" && find . -path ./build -prune -o \( -type f -o -type l \) -print) |
  while IFS= read -r f; do [ -e "$staging/$f" ] || [ -L "$staging/$f" ] || rm -f "$root/src/$f"; done
(cd "$staging" && find . \( -type f -o -type l \) -print) | while IFS= read -r f; do
  if ! cmp -s "$staging/$f" "$root/src/$f"; then
    mkdir -p "$(dirname "$root/src/$f")"
    rm -f "$root/src/$f"
    cp -P "$staging/$f" "$root/src/$f"
    if [ -x "$staging/$f" ]; then chmod +x "$root/src/$f"; fi
  fi
done
rm -rf "$staging"
cp /etc/resolv.conf "$root/etc/resolv.conf"

exec unshare --mount --pid --fork --propagation private bash -c '
set -e
root=$1; shift
mount --bind "$root" "$root"
mount -t proc proc "$root/proc"
mount -t sysfs sys "$root/sys"
mount --rbind /dev "$root/dev"
mount -t tmpfs tmp "$root/tmp"
mount -t tmpfs run "$root/run"
mkdir -p "$root/.old"
cd "$root"
pivot_root . .old
umount -l /.old
cd /src
exec env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  TERM=dumb LANG=C.UTF-8 "$@"
' bare-root "$root" "$@"
