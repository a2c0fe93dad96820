// SPDX-License-Identifier: GPL-3.0-or-later
#include "win/screen.h"

#include <algorithm>

#include "win/context.h"

namespace qms::win {

namespace {
struct ScreenState {
    ScreenDirt dirt{true, true};
};
}  // namespace

void invalidateScreen() {
    auto& d = ctx().state<ScreenState>().dirt;
    d.any = d.whole = true;
}

void invalidateScreenArea(int left, int top, int right, int bottom) {
    if (right <= left || bottom <= top) return;
    auto& d = ctx().state<ScreenState>().dirt;
    if (!d.any) {
        // The first area replaces the zeros; a union with them would stretch to the screen's
        // origin.
        d = ScreenDirt{true, false, left, top, right, bottom};
        return;
    }
    // (5,5,10,10) and (20,8,30,15) become (5,5,30,15); whole, once set, stays set.
    d.left = std::min(d.left, left);
    d.top = std::min(d.top, top);
    d.right = std::max(d.right, right);
    d.bottom = std::max(d.bottom, bottom);
}

ScreenDirt takeScreenDirt() {
    auto& s = ctx().state<ScreenState>();
    ScreenDirt was = s.dirt;
    s.dirt = ScreenDirt{};
    return was;
}

}  // namespace qms::win
