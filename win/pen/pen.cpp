// SPDX-License-Identifier: GPL-3.0-or-later
// The pen module's one entry, exported to KERNEL for GetProcAddress.
#include "win/pen/pen.h"

#include "win/context.h"
#include "win/kernel/kernel16.h"
#include "win/kernel/modules.h"

namespace qms::win::pen {

namespace {

void RegisterPenApp(WORD flags, BOOL reg) {
    ctx().trace().printf("pen", "RegisterPenApp flags %u %s", flags, reg ? "register" : "unregister");
}

}  // namespace

void setUp() {
    kernel::exportEntry(kernel::kPenModule, "RegisterPenApp", reinterpret_cast<FARPROC>(&RegisterPenApp));
}

}  // namespace qms::win::pen
