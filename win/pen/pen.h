// SPDX-License-Identifier: GPL-3.0-or-later
// The pen extensions' module, present only when the host says it is loaded.
// Of its entries the program looks up only the application registration,
// which is traced and otherwise does nothing: there is no pen input to route.
//
// Left out: the rest of the pen extensions (recognition, ink, the pen edit
// controls and their messages): the program does no more than register
// itself when they are there, and they are never there on a real machine
// (GetSystemMetrics(SM_PENWINDOWS)).
#pragma once

namespace qms::win::pen {

// Exports the module's entries to KERNEL in the current context, where
// GetProcAddress finds them while the host says the extensions are loaded.
void setUp();

}  // namespace qms::win::pen
