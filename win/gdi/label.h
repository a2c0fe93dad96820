// SPDX-License-Identifier: GPL-3.0-or-later
// Labels with '&' mnemonic marks, as controls and menus show them.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace qms::win::gdi {

// A label with its '&' marks resolved: "&&" is a literal '&', "&X" shows X
// underlined. Only the first marked character is underlined.
struct Label {
    std::string text;         // the bytes shown
    size_t underline = npos;  // byte offset in `text` of the underlined character
    static constexpr size_t npos = std::string::npos;
};
Label parseLabel(std::string_view label);

// The mnemonic of a label: the character after its first single '&',
// ASCII letters upper-cased, a half-width kana byte (0xA1-0xDF) as it is.
// 0 when there is none or when it is a double-byte character.
uint8_t mnemonicOf(std::string_view label);

}  // namespace qms::win::gdi
