#include "win/screen.h"

#include "win/context.h"

namespace qms::win {

namespace {
struct ScreenState {
    bool dirty = true;
};
}  // namespace

void invalidateScreen() { ctx().state<ScreenState>().dirty = true; }

bool takeScreenDirty() {
    auto& s = ctx().state<ScreenState>();
    bool was = s.dirty;
    s.dirty = false;
    return was;
}

}  // namespace qms::win
