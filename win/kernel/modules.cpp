// SPDX-License-Identifier: GPL-3.0-or-later
// The handles of the modules KERNEL knows: the pen extensions, loaded when
// the host says so.
#include "win/kernel/modules.h"

#include "win/context.h"

namespace qms::win::kernel {

HMODULE penModule() { return ctx().host().penLoaded() ? kPenModule : HMODULE(0); }

}  // namespace qms::win::kernel
