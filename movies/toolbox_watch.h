// SPDX-License-Identifier: GPL-3.0-or-later
// Watching the movies the toolbox plays, from below the application: what
// measures and tests of a decoder that falls behind hook into.
#pragma once
#include "movies/engine.h"

namespace qms::movies {

// The decoding thread of every movie the current context's toolbox makes
// from now on calls `hook` before each packet of picture data (see
// DecodeHook); an empty hook watches nothing.
void watchDecoding(DecodeHook hook);

}  // namespace qms::movies
