// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/sdl/wayland_frames.h"

#include <poll.h>
#include <wayland-client.h>

#include <algorithm>
#include <chrono>

namespace qms::host {

WaylandFrames::WaylandFrames(wl_display* display, const std::vector<wl_surface*>& surfaces)
    : display_(display), queue_(wl_display_create_queue(display)), frames_(surfaces.size()) {
    static const wl_callback_listener listener = {
        [](void* data, wl_callback* callback, uint32_t) {
            auto* frame = static_cast<Frame*>(data);
            frame->done = true;
            wl_callback_destroy(callback);
            frame->callback = nullptr;
        },
    };
    for (size_t i = 0; i < surfaces.size(); ++i) {
        // A wrapper puts the callback on our queue from its creation on.
        auto* wrapper = static_cast<wl_surface*>(wl_proxy_create_wrapper(surfaces[i]));
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue_);
        frames_[i].callback = wl_surface_frame(wrapper);
        wl_proxy_wrapper_destroy(wrapper);
        wl_callback_add_listener(frames_[i].callback, &listener, &frames_[i]);
    }
}

WaylandFrames::~WaylandFrames() {
    for (Frame& f : frames_)
        if (f.callback) wl_callback_destroy(f.callback);
    wl_event_queue_destroy(queue_);
}

size_t WaylandFrames::shown() const {
    return size_t(std::count_if(frames_.begin(), frames_.end(), [](const Frame& f) { return f.done; }));
}

size_t WaylandFrames::wait(uint32_t timeoutMs, const std::function<void()>& pump) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // The connection's reader (SDL's, in pump) queues our events here.
        pump();
        if (wl_display_dispatch_queue_pending(display_, queue_) < 0) break;
        if (shown() == frames_.size()) break;
        const auto now = std::chrono::steady_clock::now();
        if (now >= end) break;
        wl_display_flush(display_);
        pollfd p{wl_display_get_fd(display_), POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count();
        poll(&p, 1, int(std::min<long long>(left, 10)));
    }
    return shown();
}

}  // namespace qms::host
