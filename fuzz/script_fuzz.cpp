// SPDX-License-Identifier: GPL-3.0-or-later
// Random bytes as a headless input script: the parser answers with steps or
// a line-numbered error, and never crashes or hangs.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "host/headless/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qms::host::ScriptError error;
    auto steps = qms::host::parseScript(std::string_view(reinterpret_cast<const char*>(data), size), error);
    if (!steps && (error.line < 1 || error.message.empty())) abort();
    if (steps)
        for (const auto& s : *steps)
            if (s.line < 1) abort();
    return 0;
}
