// SPDX-License-Identifier: GPL-3.0-or-later
// The handles of the modules KERNEL knows, their exported entries, and
// GetProcAddress over them.
#include "win/kernel/modules.h"

#include <map>
#include <utility>

#include "win/context.h"

namespace qms::win::kernel {

namespace {

struct ModuleExports {
    std::map<std::pair<HMODULE, std::string>, FARPROC> entries;
};

bool loaded(HMODULE module) { return module != 0 && module == penModule(); }

}  // namespace

HMODULE penModule() { return ctx().host().penLoaded() ? kPenModule : HMODULE(0); }

void exportEntry(HMODULE module, std::string name, FARPROC entry) {
    ctx().state<ModuleExports>().entries[{module, std::move(name)}] = entry;
}

}  // namespace qms::win::kernel

using namespace qms::win::kernel;

// Names match exactly, as Windows matches them. The lookups are said on the
// pen channel: the pen extensions are the one module that exports anything.
FARPROC GetProcAddress(HMODULE hModule, LPCSTR name) {
    auto& c = qms::win::ctx();
    FARPROC entry = nullptr;
    if (name && loaded(hModule)) {
        const auto& entries = c.state<ModuleExports>().entries;
        if (auto it = entries.find({hModule, name}); it != entries.end()) entry = it->second;
    }
    c.trace().printf("pen", "GetProcAddress 0x%04X \"%s\" %s", hModule, name ? name : "",
                     entry ? "found" : "not found");
    return entry;
}
