// SPDX-License-Identifier: GPL-3.0-or-later
// Finding the Japanese font file through fontconfig.
#pragma once
#include <optional>
#include <string>

namespace qms::win::gdi {

// The font file: IPA Gothic if fontconfig knows it, else the best Japanese
// font it offers (fixed pitch preferred). Null with a readable reason in
// `*error` (when given) when there is none.
std::optional<std::string> findJapaneseFont(std::string* error);

}  // namespace qms::win::gdi
