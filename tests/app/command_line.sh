#!/usr/bin/env bash
# The program's command line, case by case: what it prints, where, and its exit
# status. Without any display every case answers, none aborts: options are
# judged before a display is needed. The same cases on the offscreen platform
# must end before a window shows.
#
#   command_line.sh PROGRAM VERSION
set -uo pipefail

[ $# -eq 2 ] || { echo "usage: command_line.sh PROGRAM VERSION" >&2; exit 2; }
program=$1 version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# check NAME PLATFORM STATUS STREAM PATTERN -- ARGS...: runs the program with
# ARGS (no display; PLATFORM as QT_QPA_PLATFORM unless "-"), expects exit
# STATUS and a line of STREAM (out or err) matching the extended regex PATTERN.
check() {
  local name=$1 platform=$2 status=$3 stream=$4 pattern=$5
  shift 6
  local env_args=(-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)
  [ "$platform" = - ] || env_args+=(QT_QPA_PLATFORM="$platform")
  local seen=0
  timeout 20 env "${env_args[@]}" "$program" "$@" >"$work/out" 2>"$work/err" || seen=$?
  if [ "$seen" -ne "$status" ]; then
    echo "FAIL $name: exit status $seen, expected $status; stderr: $(cat "$work/err")"
    failures=$((failures + 1))
  elif ! grep -Eq -- "$pattern" "$work/$stream"; then
    echo "FAIL $name: std$stream has no line matching /$pattern/; it holds:"
    sed 's/^/    /' "$work/$stream"
    failures=$((failures + 1))
  else
    echo "ok: $name"
  fi
}

v=${version//./\\.}
check "-v"                   - 0 out "^Tintwell $v\$"                         -- -v
check "--help"               - 0 out "^Usage: .*tintwell \[options\] \[picture\]\$" -- --help
check "--help lists options" - 0 out "^ +-v, --version +"                      -- --help
check "-h with a picture"    - 0 out "^ +picture +A picture"                   -- -h some.emf
check "--help-all"           - 0 out "^ +--platform <platformName"         -- --help-all
check "--help-all lists ours" - 0 out "^ +-v, --version +"                     -- --help-all
for platform in - offscreen; do
  on=${platform/-/no display}
  check "unknown option, $on"            $platform 1 err "^Tintwell: Unknown option 'bogus'\.\$" -- --bogus
  check "Qt's option, then unknown, $on" $platform 1 err "^Tintwell: Unknown option 'bogus'\.\$" -- -style fusion --bogus
  check "two pictures, $on"              $platform 1 err "^Tintwell: one picture at most, not 2\.\$" -- a.emf b.emf
done

# --version prints one line, the name and version, and nothing else.
timeout 20 env -u DISPLAY -u WAYLAND_DISPLAY "$program" --version >"$work/out" 2>"$work/err"
if [ "$(cat "$work/out")" != "Tintwell $version" ] || [ -s "$work/err" ]; then
  echo "FAIL --version alone: stdout '$(cat "$work/out")', stderr '$(cat "$work/err")'"
  failures=$((failures + 1))
fi

[ $failures -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
