#!/usr/bin/env bash
# Every text the program copies, in a page as a user puts it there, rendered
# by headless Chromium: the page's background, text and link colours as the
# browser computes them must be the page's five colours.
# Usage: copied_texts.sh PAGE_TEXTS OUT_DIR
set -uo pipefail
source "$(dirname "$0")/lib.sh"
require_chromium
tool=$1 out=$2
mkdir -p "$out"
failed=0 checked=0
while read -r file back text link vlink alink; do
  want="$back $text $link $vlink $alink"
  seen=$(dump_dom "$file" | sed -n 's:.*<pre id="seen">\([^<]*\)</pre>.*:\1:p')
  checked=$((checked + 1))
  if [ "$seen" = "$want" ]; then
    echo "ok: $(basename "$file"): $seen"
  else
    echo "FAIL: $(basename "$file"): the browser shows \"$seen\", the page is \"$want\""
    failed=1
  fi
done < <("$tool" "$out")
[ "$checked" -gt 0 ] || { echo "FAIL: no pages"; exit 1; }
exit $failed
