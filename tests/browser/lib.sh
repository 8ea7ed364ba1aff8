# Headless Chromium for tests that need a real browser: source this file.
#   require_chromium        exits 77 (skipped) with the reason when chromium is missing
#   dump_dom FILE           the DOM of FILE after its scripts ran, on stdout
# Each run has a fresh profile of its own, removed afterwards.

require_chromium() {
  CHROMIUM=$(command -v chromium || true)
  if [ -z "$CHROMIUM" ]; then
    echo "SKIP: chromium is not installed (Debian package chromium; scripts/setup.sh test installs it)"
    exit 77
  fi
}

dump_dom() {
  local file=$1 profile status
  profile=$(mktemp -d)
  timeout 90 "$CHROMIUM" --headless=new --no-sandbox --disable-gpu --disable-background-networking \
    --disable-component-update --disable-sync --no-first-run --user-data-dir="$profile" \
    --dump-dom "file://$(realpath "$file")" 2>/dev/null
  status=$?
  rm -rf "$profile"
  return $status
}
