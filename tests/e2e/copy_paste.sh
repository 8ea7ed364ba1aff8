#!/usr/bin/env bash
# Copy as and Paste colour through the real clipboard, seen from another
# process: the context menus are opened with a real right-click and answered
# with real keys; the clipboard is read (xclip, wl-paste) or filled (xclip,
# wl-copy) from outside.
#
#   copy_paste.sh PROGRAM TOOLS_DIR OUT_DIR CASE
#
# CASE is one of
#   copy    Copy as… from Send's menu (CSS, CSS custom properties, Hex list) and
#           from the tag field's menu (CSS), byte for byte
#   paste   Paste colour from a pick button's menu and from the preview's menu
#           for the word under the pointer; a text that is no colour brings up
#           the "Paste Colour" message and changes nothing
#   css     oklch() pasted onto Link and hsl() onto Text with Paste colour, a
#           whole BODY tag with Paste page colours from Send's menu (its box
#           closed with Enter); Send reads back each; Ctrl+Z takes the tag back
#   keys    the keyboard alone: Tab to a channel field, its menu opened with
#           Shift+F10 or the Menu key, Paste colour and Choose … colour chosen
#           with keys (the chooser answered with keys too); Send's menu opened
#           with Shift+F10
# Run through session.sh (x11 or wayland).
source "$(dirname "$0")/lib.sh"

[ $# -eq 4 ] || fail "usage: copy_paste.sh PROGRAM TOOLS_DIR OUT_DIR CASE"
program=$1 tools=$2 out=$3 case=$4
require_tools
mkdir -p "$out"
E2E_GRAB=$tools/e2e_grab E2E_FAILSHOT=$out/failed-copy_paste-$case-$SYSTEM.png

# right_click X Y: one right click at X,Y of the main window's client area, where
# the pointer already is (xdotool's --sync waits for a move that never comes).
right_click() {
  case $SYSTEM in
  x11) xdotool click 3 ;;
  wayland)
    swaymsg "seat seat0 cursor set $((WIN_X + $1)) $((WIN_Y + $2)); seat seat0 cursor press button3; seat seat0 cursor release button3" >/dev/null
    ;;
  esac
}

# put_on_clipboard TEXT: another program holds TEXT on the clipboard.
put_on_clipboard() {
  case $SYSTEM in
  x11) printf '%s' "$1" | xclip -selection clipboard -i ;;
  wayland) printf '%s' "$1" | wl-copy ;;
  esac
  printf '%s' "$1" >"$E2E_WORK/put"
  holds_put() { clipboard_to "$E2E_WORK/held" && cmp -s "$E2E_WORK/put" "$E2E_WORK/held"; }
  wait_until holds_put || fail "could not put \"$1\" on the clipboard"
}

# menu_keys X Y KEY...: right-clicks X,Y, waits until the menu shows (the
# screen below and right of the pointer changes) and answers it with the keys.
menu_keys() {
  local x=$1 y=$2
  shift 2
  # Two moves: xdotool's --sync stalls for 15 s on a move to where the pointer already is.
  pointer_at $((x - 1)) "$y" 0
  pointer_at "$x" "$y" 0
  screenshot "$E2E_WORK/before-menu.png" || fail "no screenshot before the menu"
  right_click "$x" "$y"
  local region="$((WIN_X + x + 4)),$((WIN_Y + y + 4)),80,20"
  menu_shown() {
    screenshot "$E2E_WORK/menu.png" &&
      "$E2E_GRAB" --file "$E2E_WORK/menu.png" --changed "$region=$E2E_WORK/before-menu.png" >/dev/null 2>&1
  }
  wait_until menu_shown || fail "no context menu after a right-click at $x,$y"
  keys "$@"
}

# key_menu X Y KEY...: with the keyboard focus in the control whose middle is
# X,Y, presses KEY (Shift+F10 or Menu), waits until the control's menu shows
# (the screen below and right of X,Y changes) and answers it with the other keys.
key_menu() {
  local x=$1 y=$2 open=$3
  shift 3
  screenshot "$E2E_WORK/before-menu.png" || fail "no screenshot before the menu"
  keys "$open"
  local region="$((WIN_X + x + 4)),$((WIN_Y + y + 4)),80,20"
  menu_shown() {
    screenshot "$E2E_WORK/menu.png" &&
      "$E2E_GRAB" --file "$E2E_WORK/menu.png" --changed "$region=$E2E_WORK/before-menu.png" >/dev/null 2>&1
  }
  wait_until menu_shown || fail "no context menu after $open at $x,$y"
  keys "$@"
}

another_window_focused() {
  local title
  title=$(focused_title 2>/dev/null) && [ -n "$title" ] && [ "$title" != Tintwell ]
}

TAG_X=$((8 + 8 + 264)) TAG_Y=$((0 + 20 + 9))
# pick_x SLOT, pick_y SLOT: the middle of the slot's pick button (B, T, L, V, A).
pick_x() { echo $((GROUP_X[$1] + 129 + 12)); }
pick_y() { echo $((GROUP_Y[$1] + 9 + 4)); }
LINK_WORD_X=$((8 + 63 + 16)) LINK_WORD_Y=$((54 + 208 + 8))

start_program "$program" "$E2E_WORK/program.log"

case $case in
copy)
  css=$'body { color: #000000; background-color: #FFFFFF; }\na:link { color: #FF0000; }\na:visited { color: #00FF00; }\na:hover { color: #0000FF; }\na:active { color: #0000FF; }\n'
  properties=$':root {\n  --page-back: #FFFFFF;\n  --page-text: #000000;\n  --page-link: #FF0000;\n  --page-vlink: #00FF00;\n  --page-alink: #0000FF;\n}\n'
  hexlist=$'Back #FFFFFF\nText #000000\nLink #FF0000\nVLink #00FF00\nALink #0000FF\n'
  # Send's menu holds Copy as… alone: Down picks it, Right opens it on CSS.
  for item in "CSS:" "CSS custom properties:Down" "Hex list:Down Down"; do
    what=${item%%:*} downs=${item#*:}
    step "Send's menu, Copy as, $what"
    clear_clipboard
    # shellcheck disable=SC2086
    menu_keys $SEND_X $SEND_Y Down Right $downs Return
    wait_until clipboard_changed || fail "Copy as $what put nothing on the clipboard"
    case $what in
    CSS) expect_clipboard "Send: Copy as CSS" "$css" ;;
    "CSS custom properties") expect_clipboard "Send: Copy as CSS custom properties" "$properties" ;;
    "Hex list") expect_clipboard "Send: Copy as Hex list" "$hexlist" ;;
    esac
  done
  # The tag field's own menu ends with Copy as…: Up from nothing picks the last item.
  step "the tag field's menu, Copy as, CSS"
  clear_clipboard
  menu_keys $TAG_X $TAG_Y Up Right Return
  wait_until clipboard_changed || fail "Copy as CSS from the tag field put nothing on the clipboard"
  expect_clipboard "tag field: Copy as CSS" "$css"
  # Send still copies the tag.
  send_and_expect "Send after Copy as" "$(tag "${INITIAL_COLOURS[@]}")"
  ;;
css)
  step "oklch() pasted onto Link"
  put_on_clipboard "oklch(0.62 0.19 259.5)"
  menu_keys "$(pick_x L)" "$(pick_y L)" Down Return
  send_and_expect "Link from oklch()" "$(tag FFFFFF 000000 3881F6 00FF00 0000FF)"

  step "hsl() pasted onto Text"
  put_on_clipboard "hsl(120 50% 50%)"
  menu_keys "$(pick_x T)" "$(pick_y T)" Down Return
  send_and_expect "Text from hsl()" "$(tag FFFFFF 40BF40 3881F6 00FF00 0000FF)"

  step "a whole BODY tag, Paste page colours from Send's menu"
  put_on_clipboard '<body bgcolor="#102030" text=#f0f0f0 LINK="teal" vlink=purple alink=#ff0>'
  # Send's menu: Copy as…, then Paste page colours.
  menu_keys $SEND_X $SEND_Y Down Down Return
  wait_until window_shown "Paste Page Colours" || fail "no box naming what was found"
  screenshot "$out/paste-page-colours-$SYSTEM.png" || true
  keys Return
  wait_until window_gone "Paste Page Colours" || fail "the box does not close with Enter"
  wait_until has_focus Tintwell || fail "the main window does not get the focus back"
  send_and_expect "the tag pasted" "$(tag 102030 F0F0F0 008080 800080 FFFF00)"

  step "Undo takes the whole paste back"
  keys ctrl+z
  send_and_expect "after Ctrl+Z" "$(tag FFFFFF 40BF40 3881F6 00FF00 0000FF)"
  ;;
paste)
  step "Paste colour from ALink's pick button"
  put_on_clipboard "rgb(12 34 56)"
  menu_keys "$(pick_x A)" "$(pick_y A)" Down Return
  send_and_expect "ALink pasted" "$(tag FFFFFF 000000 FF0000 00FF00 0C2238)"

  step "Paste colour from the preview's menu, over the Link word"
  put_on_clipboard $'Teal\n'
  # The preview's menu: Contrast…, Fix page, then Paste colour.
  menu_keys $LINK_WORD_X $LINK_WORD_Y Down Down Down Return
  send_and_expect "Link pasted" "$(tag FFFFFF 000000 008080 00FF00 0C2238)"

  step "a text that is no colour"
  put_on_clipboard "var(--brand)"
  menu_keys "$(pick_x T)" "$(pick_y T)" Down Return
  wait_until window_shown "Paste Colour" || fail "no \"Paste Colour\" message for var()"
  screenshot "$out/paste-colour-message-$SYSTEM.png" || true
  wait_until has_focus "Paste Colour" || fail "the message does not have the focus"
  keys Return
  wait_until window_gone "Paste Colour" || fail "the message does not close with Enter"
  wait_until has_focus Tintwell || fail "the main window does not get the focus back"
  send_and_expect "nothing changed" "$(tag FFFFFF 000000 008080 00FF00 0C2238)"
  ;;
keys)
  # The focus starts in Back's red field; the tab stops run through the fields
  # and the checked ON button of each group (Link's green field is 8 Tabs on),
  # then Send, which keeps the focus after each click that reads the state
  # (VLink's blue field is 6 Shift+Tabs back from it).
  step "Shift+F10 in Link's green field, Paste colour (its menu's last item)"
  put_on_clipboard "teal"
  keys Tab Tab Tab Tab Tab Tab Tab Tab
  key_menu "$(field_x LEdG)" "$(field_y LEdG)" shift+F10 Up Return
  send_and_expect "Link pasted by keys" "$(tag FFFFFF 000000 008080 00FF00 0000FF)"

  step "the Menu key in VLink's blue field, Choose VLink colour… (the item above)"
  keys shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab
  key_menu "$(field_x VEdB)" "$(field_y VEdB)" Menu Up Up Return
  wait_until another_window_focused || fail "Choose VLink colour… brought up no chooser"
  # The chooser's HTML field (Alt+H), its text replaced, Enter for OK.
  keys alt+h numbersign 1 2 3 4 5 6 Return
  wait_until has_focus Tintwell || fail "the chooser did not close with Enter"
  send_and_expect "VLink chosen by keys" "$(tag FFFFFF 000000 008080 123456 0000FF)"

  step "Shift+F10 on Send, Copy as, CSS"
  clear_clipboard
  key_menu $SEND_X $SEND_Y shift+F10 Down Right Return
  wait_until clipboard_changed || fail "Copy as CSS from Send's menu by keys put nothing on the clipboard"
  expect_clipboard "Send: Copy as CSS by keys" $'body { color: #000000; background-color: #FFFFFF; }\na:link { color: #008080; }\na:visited { color: #123456; }\na:hover { color: #0000FF; }\na:active { color: #0000FF; }\n'
  ;;
*) fail "unknown case: $case" ;;
esac

exit_by_button $EXIT_X $EXIT_Y
