// SPDX-License-Identifier: GPL-3.0-or-later
// The modules KERNEL hands out by handle, and the entries they export by
// name. Today only the pen extensions, loaded when the host says so:
// GetSystemMetrics(SM_PENWINDOWS) answers with their handle and
// GetProcAddress finds their entries by it. Ordinals, LoadLibrary and
// FreeLibrary are left out: the program only looks up a loaded module's
// entries by name.
#pragma once
#include <string>

#include "win/kernel/kernel16.h"

namespace qms::win::kernel {

inline constexpr HMODULE kPenModule = 0x3F00;

// The pen extensions' handle while they are loaded, else 0.
HMODULE penModule();

// Makes `entry` the entry `name` of `module`, which GetProcAddress finds
// while the module is loaded. A module above KERNEL exports its entries so
// when it is set up in a context.
void exportEntry(HMODULE module, std::string name, FARPROC entry);

}  // namespace qms::win::kernel
