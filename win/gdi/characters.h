// SPDX-License-Identifier: GPL-3.0-or-later
// Code page 932 characters as the fonts see them: one byte or two, and one
// 16-bit code (lead byte high) that names the glyph.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "win/kernel/cp932.h"

namespace qms::win::gdi {

// Bytes of the character at `i`: 2 for a lead byte with its trail byte, else 1.
inline size_t charLength(std::string_view s, size_t i) {
    return cp932::isLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1;
}

// The code of the `len`-byte character at `i`.
inline uint16_t charCode(std::string_view s, size_t i, size_t len) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    return len == 2 ? uint16_t(b0 << 8 | static_cast<unsigned char>(s[i + 1])) : b0;
}

}  // namespace qms::win::gdi
