// SPDX-License-Identifier: GPL-3.0-or-later
// The program's resources, held as data and registered at start.
#pragma once
#include <string_view>

// ---- String table (strings.cpp) ---------------------------------------------
// Registers strings 1000-1015 with the Windows layer; call once per context
// before the first LoadString.
void RegisterStringTable();

// ---- Icons (icons.cpp) ----------------------------------------------------------
// Registers icon 100 with the Windows layer; call once per context before
// the first LoadIcon.
void RegisterIcons();
// Icon 100's art, 32 rows of 32 pixels.
extern const std::string_view aMovieIcon[32];
