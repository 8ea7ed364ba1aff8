#!/usr/bin/env bash
# The Debian package, as installed: scripts/package.sh builds it (lintian
# errors fail it), its control data and file list are checked, and it is
# unpacked into a scratch root (dpkg-deb -x). The unpacked /usr/bin/tintwell
# prints its version and, started with an EMF picture in the session, shows
# the picture: the metafile helper is found in the unpacked
# /usr/libexec/tintwell (beside tintwell-picture, which decodes every other
# format). Without that helper the same start reports the
# picture in the "Load Picture" message box, as it does for a file that does
# not exist. Runs in a session of session.sh.
#
#   installed.sh TOP OUT_DIR TOOLS_DIR VERSION PICTURE.emf
#
# TOP is the source tree, OUT_DIR takes the package, its build and the
# screenshots, TOOLS_DIR holds e2e_grab; PICTURE.emf draws in green (00C000).
source "$(dirname "$0")/lib.sh"

[ $# -eq 5 ] || fail "usage: installed.sh TOP OUT_DIR TOOLS_DIR VERSION PICTURE.emf"
top=$1 out=$2 version=$4 picture=$5
E2E_GRAB=$3/e2e_grab
require_tools dpkg-deb
mkdir -p "$out"
E2E_FAILSHOT=$out/failed-installed-$SYSTEM.png

step "build the package"
"$top/scripts/package.sh" "$out" "$out/build" >"$out/package.log" 2>&1 ||
  fail "scripts/package.sh failed; its output: $(tail -n 40 "$out/package.log")"
deb=$out/tintwell_${version}-1_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $deb; the folder holds: $(ls "$out")"
echo "ok: $(basename "$deb"), $(du -k "$deb" | cut -f1) kB"
grep -E '^[WIEP]: ' "$out/package.log" | sed 's/^/lintian: /' || true

step "control data"
[ "$(dpkg-deb -f "$deb" Package)" = tintwell ] || fail "Package: $(dpkg-deb -f "$deb" Package)"
[ "$(dpkg-deb -f "$deb" Version)" = "$version-1" ] || fail "Version: $(dpkg-deb -f "$deb" Version)"
depends=$(dpkg-deb -f "$deb" Depends)
# From the binaries (dpkg-shlibdeps), then what is only loaded at run time: the
# fonts, and whichever package of this release holds each Qt plugin the program loads.
plugins=$(qtpaths6 --plugin-dir 2>/dev/null || echo /usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/qt6/plugins)
runtime=()
for plugin in imageformats/libqsvg.so platforms/libqxcb.so \
  platforms/libqwayland-generic.so; do
  owner=$(dpkg-query -S "$plugins/$plugin" 2>/dev/null | sed 's/[:,].*//' || true)
  [ -n "$owner" ] || fail "no installed package holds $plugins/$plugin"
  runtime+=("$owner")
done
for dep in libc6 libqt6widgets6 libqt6gui6 libjpeg62-turbo libwebp7 libwebpdemux2 librsvg2-2 libwmf-0.2-7 \
  fonts-ipafont-gothic fonts-urw-base35 "${runtime[@]}"; do
  grep -Eq "(^|, )$dep( \(|,|$)" <<<"$depends" || fail "Depends lacks $dep: $depends"
done
echo "ok: Depends: $depends"

step "files"
dpkg-deb -c "$deb" | awk '{print $1, $NF}' >"$E2E_WORK/contents"
id=io.github.tintwell.Tintwell
expect_entry() {
  local mode=$1 path=$2
  grep -Fxq -- "$mode ./$path" "$E2E_WORK/contents" ||
    fail "the package lacks $path ($mode); it holds: $(cat "$E2E_WORK/contents")"
}
expect_entry -rwxr-xr-x usr/bin/tintwell
expect_entry -rwxr-xr-x usr/libexec/tintwell/tintwell-metafile
expect_entry -rwxr-xr-x usr/libexec/tintwell/tintwell-picture
expect_entry -rw-r--r-- usr/share/applications/$id.desktop
expect_entry -rw-r--r-- usr/share/metainfo/$id.metainfo.xml
for size in 16 32 48 64 128 256; do
  expect_entry -rw-r--r-- "usr/share/icons/hicolor/${size}x$size/apps/$id.png"
done
expect_entry -rw-r--r-- usr/share/icons/hicolor/scalable/apps/$id.svg
expect_entry -rw-r--r-- usr/share/man/man1/tintwell.1.gz
expect_entry -rw-r--r-- usr/share/doc/tintwell/copyright
expect_entry -rw-r--r-- usr/share/doc/tintwell/changelog.Debian.gz
echo "ok: $(grep -c '^-' "$E2E_WORK/contents") files where the desktop looks for them"

step "unpacked into a scratch root"
root=$E2E_WORK/root
dpkg-deb -x "$deb" "$root"
program=$root/usr/bin/tintwell
seen=$(env -u DISPLAY -u WAYLAND_DISPLAY "$program" --version) || fail "tintwell --version failed"
[ "$seen" = "Tintwell $version" ] || fail "tintwell --version: expected \"Tintwell $version\", saw \"$seen\""
echo "ok: --version prints \"$seen\""
grep -q "Tintwell $version" <(zcat "$root/usr/share/man/man1/tintwell.1.gz") ||
  fail "the manual page does not name version $version"
grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/$id.metainfo.xml" ||
  fail "the AppStream metadata's release is not $version"
echo "ok: the manual page and the metadata carry $version"

# The picture box of the preview, in the window: panel at 8,54, box at 50,26 in it.
picture_area=58,80,150,150

step "start with $(basename "$picture"): the picture shows"
shot=$out/installed-picture-$SYSTEM.png
start_program "$program" "$out/installed.log" -- "$picture"
wait_until check_window "$shot" --any "$picture_area=00C000" ||
  fail "no picture in the preview (screenshot: $shot): $(cat "$E2E_WORK/grab.err")"
! window_shown "Load Picture" 2>/dev/null ||
  fail "a \"Load Picture\" message came up; program output: $(cat "$out/installed.log")"
echo "ok: the picture shows (screenshot: $shot)"
stop_program

# load_error_box PICTURE WHAT: starting with PICTURE brings up the "Load
# Picture" message box beside the main window, and no picture shows. (The box
# may take the focus before the main window has it, so the program is started
# here rather than with start_program.)
load_error_box() {
  local platform=xcb
  [ "$SYSTEM" = wayland ] && platform=wayland
  env QT_QPA_PLATFORM=$platform "$program" "$1" >"$out/installed-error.log" 2>&1 &
  PROGRAM_PID=$!
  wait_until window_shown "Load Picture" ||
    fail "$2: expected a window titled \"Load Picture\", none came; output: $(cat "$out/installed-error.log")"
  window_shown Tintwell || fail "$2: the message box came without the main window"
  read -r WIN_X WIN_Y WIN_W WIN_H < <(window_geometry Tintwell)
  ! check_window "$out/installed-error-$SYSTEM.png" --any "$picture_area=00C000" ||
    fail "$2: a picture shows all the same"
  echo "ok: $2: the \"Load Picture\" box"
  stop_program
}

step "a picture that does not exist"
load_error_box "$E2E_WORK/no such picture.emf" "no such file"

step "the helper taken away"
rm "$root/usr/libexec/tintwell/tintwell-metafile"
load_error_box "$picture" "no helper in libexec"
