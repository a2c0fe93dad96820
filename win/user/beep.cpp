// SPDX-License-Identifier: GPL-3.0-or-later
// The warning beep: the hosts have no speaker, so it is written down.
#include "win/context.h"
#include "win/user/user16.h"

using namespace qms::win;

void MessageBeep(UINT) { ctx().trace().printf("win", "MessageBeep"); }
