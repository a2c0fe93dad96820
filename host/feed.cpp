// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/feed.h"

#include <algorithm>

#include "host/signals.h"
#include "host/ticks.h"

namespace qms::host {

std::optional<InputEvent> takeFed(Feed& feed) {
    if (auto e = pendingShutdownEvent()) return e;
    if (feed.empty() || feed.front().wait) return std::nullopt;
    InputEvent e = std::move(feed.front().event);
    feed.pop_front();
    return e;
}

uint32_t runFedWait(Feed& feed, uint32_t now, std::optional<uint32_t> deadline) {
    if (feed.empty() || !feed.front().wait) return 0;
    uint32_t& left = *feed.front().wait;
    // With 100 left and 30 until the deadline, 30 run and 70 stay.
    uint32_t ran = deadline ? std::min(left, ticksUntil(now, *deadline)) : left;
    left -= ran;
    if (left == 0) feed.pop_front();
    return ran;
}

bool movesCursor(const InputEvent& e) {
    using K = InputEvent::Kind;
    return e.kind == K::MouseMove || e.kind == K::ButtonDown || e.kind == K::ButtonUp;
}

}  // namespace qms::host
