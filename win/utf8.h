// SPDX-License-Identifier: GPL-3.0-or-later
// UTF-8 as it appears at the edges (drawing, tracing, script input): the one
// reading of its byte sequences that every layer uses.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qms::win {

// The length of the sequence that lead byte `c` starts (1 to 4), or 0 for a
// byte that starts none (a continuation byte, 0xC0, 0xC1, 0xF5-0xFF).
size_t utf8LengthOfLead(unsigned char c);

// The length of the well-formed character at text[i] (no over-long form,
// surrogate or code point above U+10FFFF), or 0 when none starts there.
size_t utf8CharAt(std::string_view text, size_t i);

// The code point of the well-formed character at text[i], or nullopt.
std::optional<uint32_t> utf8CodePointAt(std::string_view text, size_t i);

// Appends code point `c` in UTF-8; one UTF-8 cannot hold (a surrogate, or
// above U+10FFFF) is left out.
void appendUtf8(std::string& out, uint32_t c);

}  // namespace qms::win
