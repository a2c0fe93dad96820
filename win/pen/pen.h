// SPDX-License-Identifier: GPL-3.0-or-later
// The pen extensions' module handle: what GetSystemMetrics(SM_PENWINDOWS)
// answers while they are loaded, and the module GetProcAddress looks in.
#pragma once
#include "win/win16.h"

namespace qms::win::pen {

inline constexpr HMODULE kPenModule = 0x3F00;

}  // namespace qms::win::pen
