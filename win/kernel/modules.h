// SPDX-License-Identifier: GPL-3.0-or-later
// The modules KERNEL hands out by handle: today only the pen extensions,
// loaded when the host says so. GetSystemMetrics(SM_PENWINDOWS) answers with
// this handle, and GetProcAddress (win/pen) finds the module's entry by it.
#pragma once
#include "win/kernel/kernel16.h"

namespace qms::win::kernel {

inline constexpr HMODULE kPenModule = 0x3F00;

// The pen extensions' handle while they are loaded, else 0.
HMODULE penModule();

}  // namespace qms::win::kernel
