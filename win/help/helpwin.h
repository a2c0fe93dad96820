// SPDX-License-Identifier: GPL-3.0-or-later
// The help window: a top-level window of its own, as Windows Help shows a
// topic: the help file's title in the caption, the topic's title in a
// region that stays put, and the topic's text wrapped below it, scrolled
// with a vertical scroll bar, the arrow and page keys. Esc, Close (the
// system menu or Alt+F4) close it.
//
// It has no owner: a modal dialog that asked for help does not disable it,
// and it takes its own input while the dialog's loop runs.
#pragma once
#include "win/help/help16.h"
#include "win/help/topic.h"

namespace qms::win::help {

extern const char* const kHelpClass;

// Shows `topic` in the help window, opening it when none is open, and
// brings it to the top; 0 when it cannot be made.
HWND showHelpWindow(const Topic& topic);
// Closes the help window; false when none was open.
bool closeHelpWindow();

}  // namespace qms::win::help
