// SPDX-License-Identifier: GPL-3.0-or-later
// Finding the Japanese font file through fontconfig.
#pragma once
#include <string>

#include "host/expected.h"

namespace qms::win::gdi {

// The font file: IPA Gothic if fontconfig knows it, else the best Japanese
// font it offers (fixed pitch preferred). Fails with a readable reason when
// there is none.
Expected<std::string, std::string> findJapaneseFont();

}  // namespace qms::win::gdi
