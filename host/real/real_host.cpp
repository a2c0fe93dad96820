// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/real/real_host.h"

#include "host/sdl/sdl_host.h"
#include "host/wayland/wayland_host.h"

namespace qms::host {

std::unique_ptr<Host> createRealHost(Mode mode, bool layerShell, std::optional<int> scale, std::string& error,
                                     bool& noDisplay) {
    // A screen-saver daemon's window is an X11 window, drawn through SDL.
    const char* daemon = getenv("XSCREENSAVER_WINDOW");
    if (mode == Mode::Saver && layerShell && !(daemon && *daemon)) {
        std::string why;
        if (auto h = WaylandHost::create(why)) return h;
    }
    auto h = SdlHost::create(error, noDisplay);
    if (h && scale) h->askScale(*scale);
    return h;
}

}  // namespace qms::host
