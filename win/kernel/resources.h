// SPDX-License-Identifier: GPL-3.0-or-later
// String resources of the program: registered once at start from res/, held
// as CP932 bytes, read with LoadString.
#pragma once
#include <cstdint>
#include <string>

namespace qms::win::kernel {

// Adds (or replaces) string `id`; `utf8` is converted to CP932 once here.
void registerString(uint16_t id, const char* utf8);
// The CP932 bytes of string `id`, or nullptr when there is none.
const std::string* findString(uint16_t id);

}  // namespace qms::win::kernel
