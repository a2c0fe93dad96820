// SPDX-License-Identifier: GPL-3.0-or-later
// The tick count: milliseconds since the system started, from the host's clock.
#include "win/context.h"
#include "win/kernel/kernel16.h"

DWORD GetTickCount() { return qms::win::ctx().host().ticks(); }
