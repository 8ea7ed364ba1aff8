# Headless Chromium for tests that need a real browser: source this file.
#   require_chromium              exits 77 (skipped) with the reason when chromium is missing
#   dump_dom FILE                 the DOM of FILE after its scripts ran, on stdout
#   screenshot FILE PNG W H       FILE drawn in a W by H window into PNG (sRGB, no scroll bars)
# Each run has a fresh profile of its own, removed afterwards.

require_chromium() {
  CHROMIUM=$(command -v chromium || true)
  if [ -z "$CHROMIUM" ]; then
    echo "SKIP: chromium is not installed (Debian package chromium; scripts/setup.sh test installs it)"
    exit 77
  fi
}

# chromium with the flags every run needs and a fresh profile; its own arguments follow.
run_chromium() {
  local profile status
  profile=$(mktemp -d)
  timeout 90 "$CHROMIUM" --headless=new --no-sandbox --disable-gpu --disable-background-networking \
    --disable-component-update --disable-sync --no-first-run --user-data-dir="$profile" "$@"
  status=$?
  rm -rf "$profile"
  return $status
}

dump_dom() {
  run_chromium --dump-dom "file://$(realpath "$1")" 2>/dev/null
}

screenshot() {
  local file=$1 png=$2 w=$3 h=$4
  rm -f "$png"
  run_chromium --force-color-profile=srgb --hide-scrollbars --window-size="$w,$h" \
    --screenshot="$png" "file://$(realpath "$file")" >/dev/null 2>&1
  [ -s "$png" ]
}
