// SPDX-License-Identifier: GPL-3.0-or-later
// The layer's own window classes: the dialog class and the controls.
#pragma once
#include "win/user/user16.h"

namespace qms::win::user {

extern const char* const kDialogClass;
// Sent to a button to click it as the keyboard does (mnemonics).
constexpr UINT kClickMessage = 0x00F5;

void registerDialogClass();
void registerControlClasses();

bool isButton(HWND h);  // any "button" class window
bool isGroupBox(HWND h);
bool isStatic(HWND h);

}  // namespace qms::win::user
