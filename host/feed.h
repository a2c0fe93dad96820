// SPDX-License-Identifier: GPL-3.0-or-later
// Input given ahead of its time, as a script gives it: events, and waits of a
// virtual clock between them. The two hosts without a display feed the
// program from one: the headless host fills it from its script a step at a
// time, the null host from what a test or fuzz target queues.
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <optional>

#include "host/host.h"

namespace qms::host {

// One thing fed: an event, or the clock running on by `wait` milliseconds.
struct Fed {
    Fed(InputEvent e) : event(std::move(e)) {}  // implicit: a queue of events reads as a feed
    static Fed pause(uint32_t ms) {
        Fed f{InputEvent{}};
        f.wait = ms;
        return f;
    }
    InputEvent event;
    std::optional<uint32_t> wait;  // set: a wait, not an event
};

using Feed = std::deque<Fed>;

// The event at the front of `feed`, taken, when no wait stands before it; a
// signal that asks for the end comes before anything fed.
std::optional<InputEvent> takeFed(Feed& feed);

// Runs the clock, now at `now`, through the wait at the front of `feed`, but
// not past `deadline`: returns the milliseconds it ran. A wait run to its
// end leaves the feed.
uint32_t runFedWait(Feed& feed, uint32_t now, std::optional<uint32_t> deadline);

// Host::wake() for the hosts without a display: raised from any thread, taken
// as one Wake event by the host's own thread.
class WakeFlag {
public:
    void raise() { raised_.store(true); }
    std::optional<InputEvent> take() {
        if (!raised_.exchange(false)) return std::nullopt;
        InputEvent e;
        e.kind = InputEvent::Kind::Wake;
        return e;
    }

private:
    std::atomic<bool> raised_{false};
};

// True for the events that put the cursor where they happen.
bool movesCursor(const InputEvent& e);

}  // namespace qms::host
