// Drawing into the host's framebuffer marks the screen dirty; the message
// loop presents it once before it next waits.
#pragma once

namespace qms::win {

void invalidateScreen();
bool takeScreenDirty();

}  // namespace qms::win
