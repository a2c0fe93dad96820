// SPDX-License-Identifier: GPL-3.0-or-later
// Code page 932 (Shift-JIS) byte helpers. All program texts are CP932 bytes;
// UTF-8 appears only at the edges (drawing, tracing, script input).
#pragma once
#include <string>
#include <string_view>

namespace qms::win::kernel::cp932 {

// A lead byte starts a two-byte character: 0x81-0x9F and 0xE0-0xFC.
constexpr bool isLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// One byte with an ASCII letter upper-cased; every other byte as it is.
constexpr unsigned char upperAscii(unsigned char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

// One byte with an ASCII letter lower-cased; every other byte as it is.
constexpr unsigned char lowerAscii(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// ASCII letters upper-cased; trail bytes of double-byte characters untouched.
void upperInPlace(char* s);
// The same on a copy (embedded zero bytes are kept and count as single bytes).
std::string upperCopy(std::string_view s);
// Case-insensitive comparison in the same DBCS-aware way: <0, 0, >0.
int compareNoCase(std::string_view a, std::string_view b);
// `s` ends with `tail`, compared as compareNoCase compares.
bool endsWithNoCase(std::string_view s, std::string_view tail);
// Equal but for the letter case of ASCII letters, every other byte as it is:
// for UTF-8 texts, whose bytes a DBCS-aware comparison would misread.
bool equalAsciiNoCase(std::string_view a, std::string_view b);

// Conversions through iconv. Bytes that do not convert become U+FFFD (to
// UTF-8) or '?' (to CP932); nothing throws. A double-byte code that does not
// convert (lead byte and a byte of the trail range) becomes one U+FFFD; a
// lone lead byte, 0x80, 0xA0 and 0xFD-0xFF become one U+FFFD each.
std::string toUtf8(std::string_view cp932);
std::string fromUtf8(std::string_view utf8);

}  // namespace qms::win::kernel::cp932

// Every part of the layer (and its users) says cp932:: for it.
namespace qms::win {
namespace cp932 = kernel::cp932;
}  // namespace qms::win
