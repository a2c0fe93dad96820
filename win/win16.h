// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows 3.1 API subset the saver is written against: our own
// declarations, with 16-bit types and the documented constant values.
// The application includes this header and nothing else of the layers below;
// the layers include only the modules' headers their rows allow
// (docs/architecture.md), each of which says what of its module is left out.
#pragma once
#include "win/types16.h"

#include "win/gdi/gdi16.h"
#include "win/help/help16.h"
#include "win/kernel/kernel16.h"
#include "win/mmsystem/mmsystem16.h"
#include "win/user/user16.h"
#include "win/winnls/winnls16.h"
