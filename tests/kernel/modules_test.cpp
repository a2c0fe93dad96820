// SPDX-License-Identifier: GPL-3.0-or-later
// Modules by handle: GetProcAddress finds what a module exported, only while
// the module is loaded and only by its exact name, and says each lookup.
#include <gtest/gtest.h>

#include <string>

#include "support/test_host.h"
#include "win/context.h"
#include "win/kernel/modules.h"
#include "win/win16.h"

using qms::test::TestWorld;
using qms::win::kernel::exportEntry;
using qms::win::kernel::kPenModule;

namespace {

void entryA() {}
void entryB() {}

FARPROC asProc(void (*f)()) { return reinterpret_cast<FARPROC>(f); }

struct PenWorld : TestWorld {
    explicit PenWorld(bool loaded) {
        host.pen = loaded;
        context->trace().enable("pen");
        exportEntry(kPenModule, "RegisterPenApp", asProc(entryA));
        exportEntry(kPenModule, "Other", asProc(entryB));
    }
};

}  // namespace

TEST(Modules, ALoadedModuleGivesTheEntryOfExactlyThatName) {
    PenWorld w(true);
    struct Case {
        HMODULE module;
        const char* name;
        FARPROC expected;
    };
    const Case cases[] = {
        {kPenModule, "RegisterPenApp", asProc(entryA)},
        {kPenModule, "Other", asProc(entryB)},
        {kPenModule, "registerpenapp", nullptr},  // names match exactly
        {kPenModule, "RegisterPen", nullptr},
        {kPenModule, nullptr, nullptr},
        {HMODULE(kPenModule + 1), "RegisterPenApp", nullptr},
        {0, "RegisterPenApp", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        EXPECT_EQ(GetProcAddress(c.module, c.name), c.expected);
    }
}

TEST(Modules, AModuleThatIsNotLoadedGivesNothing) {
    PenWorld w(false);
    EXPECT_EQ(GetProcAddress(kPenModule, "RegisterPenApp"), nullptr);
    EXPECT_EQ(GetProcAddress(qms::win::kernel::penModule(), "RegisterPenApp"), nullptr);
}

TEST(Modules, EachLookupIsSaidWithItsOutcome) {
    PenWorld w(true);
    GetProcAddress(kPenModule, "RegisterPenApp");
    GetProcAddress(kPenModule, "Missing");
    GetProcAddress(0, nullptr);
    EXPECT_NE(w.traceText.find("pen: GetProcAddress 0x3F00 \"RegisterPenApp\" found\n"), std::string::npos)
        << w.traceText;
    EXPECT_NE(w.traceText.find("pen: GetProcAddress 0x3F00 \"Missing\" not found\n"), std::string::npos);
    EXPECT_NE(w.traceText.find("pen: GetProcAddress 0x0000 \"\" not found\n"), std::string::npos);
}
