// SPDX-License-Identifier: GPL-3.0-or-later
// Whether a Wayland compositor has shown a set of surfaces, asked of it
// directly (SDL does not tell): one frame callback per surface, on an event
// queue of its own so that SDL's dispatching never runs its handlers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

struct wl_display;
struct wl_surface;
struct wl_event_queue;
struct wl_callback;

namespace qms::host {

class WaylandFrames {
public:
    // Asks for each surface's next frame: the request goes with the
    // surface's next commit, so the surfaces are drawn after this.
    WaylandFrames(wl_display* display, const std::vector<wl_surface*>& surfaces);
    ~WaylandFrames();
    WaylandFrames(const WaylandFrames&) = delete;
    WaylandFrames& operator=(const WaylandFrames&) = delete;

    // Waits until the compositor has shown every surface, or for timeoutMs
    // at most; `pump` runs between the reads, to answer the connection's
    // other events (the compositor waits for some of those answers before it
    // shows anything). Returns how many surfaces were shown.
    size_t wait(uint32_t timeoutMs, const std::function<void()>& pump);
    size_t count() const { return frames_.size(); }

private:
    struct Frame {
        wl_callback* callback = nullptr;
        bool done = false;
    };
    size_t shown() const;
    wl_display* display_;
    wl_event_queue* queue_;
    std::vector<Frame> frames_;
};

}  // namespace qms::host
