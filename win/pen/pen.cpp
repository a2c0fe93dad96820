// SPDX-License-Identifier: GPL-3.0-or-later
// The pen extensions' module, present only when the host says it is loaded:
// its one entry the program looks up is the application registration, which
// KERNEL's GetProcAddress finds here.
//
// Left out: the rest of the pen extensions (recognition, ink, the pen edit
// controls and their messages; RegisterPenApp only writes down its call):
// the program does no more than register itself when they are there, and
// they are never there on a real machine (GetSystemMetrics(SM_PENWINDOWS)).
#include <cstring>

#include "win/context.h"
#include "win/kernel/kernel16.h"
#include "win/kernel/modules.h"

namespace {

using qms::win::kernel::kPenModule;

void RegisterPenApp(WORD flags, BOOL reg) {
    qms::win::ctx().trace().printf("pen", "RegisterPenApp flags %u %s", flags, reg ? "register" : "unregister");
}

}  // namespace

FARPROC GetProcAddress(HMODULE hModule, LPCSTR name) {
    auto& c = qms::win::ctx();
    bool found = hModule == kPenModule && qms::win::kernel::penModule() == kPenModule && name && std::strcmp(name, "RegisterPenApp") == 0;
    c.trace().printf("pen", "GetProcAddress 0x%04X \"%s\" %s", hModule, name ? name : "", found ? "found" : "not found");
    return found ? reinterpret_cast<FARPROC>(&RegisterPenApp) : nullptr;
}
