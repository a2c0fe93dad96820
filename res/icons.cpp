// SPDX-License-Identifier: GPL-3.0-or-later
// The icon resources of the program, as art in the Windows layer's
// 16-colour palette (one letter a pixel, '.' transparent; see win/gdi/icons.h).
#include <string_view>

#include "res/resources.h"

#include "res/qmsaver.h"
#include "win/gdi/icons.h"

// Icon 100, the saver's own icon: a frame of film with sprocket holes, sky,
// sun and hills.
const std::string_view aMovieIcon[32] = {
    "................................",
    "................................",
    "................................",
    ".kkkkkkkkkkkkkkkkkkkkkkkkkkkkkk.",
    ".kkkkkkkkkkkkkkkkkkkkkkkkkkkkkk.",
    ".kkwwkkwwkkwwkkwwkkwwkkwwkkwwkk.",
    ".kkwwkkwwkkwwkkwwkkwwkkwwkkwwkk.",
    ".kkkkkkkkkkkkkkkkkkkkkkkkkkkkkk.",
    ".kddddddddddddddddddddddddddddk.",
    ".kdCCCCCCCCCCCCCCCCCCCCCCCCCCdk.",
    ".kdCCCCCCCCCCCCCCCCCYYYYCCCCCdk.",
    ".kdCCCCCCCCCCCCCCCCCYYYYCCCCCdk.",
    ".kdCCCCCCCCCCCCCCCCYYYYYYCCCCdk.",
    ".kdCCCCCCCCCCCCCCCCCYYYYCCCCCdk.",
    ".kdCCCCCCCCCCCCCCCCCYYYYCCCCCdk.",
    ".kdCCCCCCCCCCCCCCCCCCCCCCCCCCdk.",
    ".kdCCCCCCCCCCCCCCCgggggggggCCdk.",
    ".kdgggCCCCCCCCgggggggggggggggdk.",
    ".kdggggggggggggggggggggggggggdk.",
    ".kdggggggggggggggggggggggggggdk.",
    ".kdggggggggggggggggggggggggggdk.",
    ".kdggggggggggggggggggggggggggdk.",
    ".kdggggggggggggggggggggggggggdk.",
    ".kddddddddddddddddddddddddddddk.",
    ".kkkkkkkkkkkkkkkkkkkkkkkkkkkkkk.",
    ".kkwwkkwwkkwwkkwwkkwwkkwwkkwwkk.",
    ".kkwwkkwwkkwwkkwwkkwwkkwwkkwwkk.",
    ".kkkkkkkkkkkkkkkkkkkkkkkkkkkkkk.",
    ".kkkkkkkkkkkkkkkkkkkkkkkkkkkkkk.",
    "................................",
    "................................",
    "................................",
};

void RegisterIcons()
{
    qms::win::gdi::registerIcon(IDI_SAVER, aMovieIcon);
}
