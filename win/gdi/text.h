// SPDX-License-Identifier: GPL-3.0-or-later
// The fonts of the Windows layer: the system font of every plain DC and the
// dialog font of DS_SETFONT templates, opened once per context.
#pragma once
#include <memory>

#include "win/gdi/font.h"

namespace qms::win::gdi {

// Null when no Japanese font can be opened (the reason went to the host trace).
std::shared_ptr<Font> systemFont();
std::shared_ptr<Font> dialogFont(int points);

}  // namespace qms::win::gdi
