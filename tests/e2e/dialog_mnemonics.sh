#!/usr/bin/env bash
# Keyboard use of the configure dialog: Alt+mnemonics, the kana second
# mnemonics, labels that pass the focus on, Tab order.
source "$(dirname "$0")/lib.sh"

QMS_TRACE=dump run keys "wait 100
key alt+R
dump
type ﾛ
dump
key alt+N
dump
key TAB
key TAB
dump
key ESCAPE" /c
expect_status 1 "mnemonic run" keys
# The dumps in order: checked, unchecked; a label's mnemonic passes the focus
# to the next tab stop after it, which after the template's last labels is OK;
# two Tabs from OK reach the order list.
dumps=$(awk '/dump: windows:/ {n++} /id 108 class button/ {print n ":" ($0 ~ / checked/ ? "checked" : "unchecked")}
             / focus/ {print n ":focus id " $5}' "$WORK/keys.trace" | tr '\n' ' ')
for want in "1:checked" "2:unchecked" "3:focus id 1" "4:focus id 1007"; do
  case " $dumps " in
    *" $want "*) ;;
    *) fail "expected $want in: $dumps" ;;
  esac
done
finish
