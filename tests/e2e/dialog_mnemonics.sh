#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Keyboard use of the configure dialog: Alt+mnemonics, the kana second
# mnemonics, labels that pass the focus to the control they name, Tab order.
source "$(dirname "$0")/lib.sh"

QMS_TRACE=dump run keys "wait 100
key alt+R
dump
type ﾛ
dump
key alt+N
dump
key alt+L
dump
key alt+V
dump
key TAB
dump
key TAB
dump
key TAB
dump
key TAB
dump
key TAB
dump
key ESCAPE" /c
expect_status 1 "mnemonic run" keys
# The dumps in order: checked, unchecked; each label's mnemonic gives the
# focus to the control it labels (the order list, the placement list, the
# volume bar); Tab goes on from there as before: the check box, OK (the
# password button is off with the check box), Cancel, the order list, the
# placement list.
dumps=$(awk '/dump: windows:/ {n++} /id 108 class button/ {print n ":" ($0 ~ / checked/ ? "checked" : "unchecked")}
             / focus/ {print n ":focus id " $5}' "$WORK/keys.trace" | tr '\n' ' ')
for want in "1:checked" "2:unchecked" "3:focus id 1007" "4:focus id 1006" "5:focus id 1009" \
            "6:focus id 108" "7:focus id 1" "8:focus id 2" "9:focus id 1007" "10:focus id 1006"; do
  case " $dumps " in
    *" $want "*) ;;
    *) fail "expected $want in: $dumps" ;;
  esac
done
finish
