// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/null/null_host.h"

#include <algorithm>

#include "host/signals.h"
#include "host/ticks.h"

namespace qms::host {

bool MemoryAudio::open(int r, int c) {
    if (!available) return false;
    opened = true;
    rate = r;
    channels = c;
    // What is already held counts as played, so a newly opened device has nothing queued.
    played_ = held();
    playedTo_ = clock ? *clock : 0;
    return true;
}

void MemoryAudio::play() const {
    if (!clock || played_ > held()) {  // a test may empty `samples` itself
        played_ = held();
        if (!clock) return;
    }
    // The unsigned difference survives the tick count wrapping, and the remainder carries part
    // frames over: 1 ms at rate 22050 is 22 frames, with 50 kept for the next call.
    uint64_t due = uint64_t(uint32_t(*clock - playedTo_)) * uint64_t(rate) + remainder_;
    playedTo_ = *clock;
    remainder_ = due % 1000;
    played_ = std::min(held(), played_ + size_t(due / 1000) * size_t(channels));
}

void MemoryAudio::queue(const int16_t* s, size_t count) {
    play();
    if (keep)
        samples.insert(samples.end(), s, s + count);
    else
        dropped_ += count;
}

size_t MemoryAudio::queuedSamples() const {
    play();
    return held() - played_;
}

void MemoryAudio::clear() {
    samples.clear();
    dropped_ = 0;
    played_ = 0;
}

NullHost::NullHost(int width, int height) : fb(width, height), cx(width / 2), cy(height / 2) {
    sound.clock = &now;
    local.tm_year = 126;
    local.tm_mon = 11;
    local.tm_mday = 20;
    local.tm_hour = 12;
}

bool NullHost::start(Mode m) {
    if (!startWorks) return false;
    started = true;
    mode = m;
    return true;
}

std::optional<InputEvent> NullHost::take() {
    auto e = takeFed(input);
    if (e && movesCursor(*e)) {
        cx = e->x;
        cy = e->y;
    }
    return e;
}

std::optional<InputEvent> NullHost::waitEvent(std::optional<uint32_t> deadline) {
    if (auto e = woken.take()) return e;
    for (;;) {
        if (auto e = take()) return e;
        if (deadline && tickReached(now, *deadline)) return std::nullopt;
        if (input.empty() && !inputRanOut()) break;
        now += runFedWait(input, now, deadline);
    }
    if (deadline) {
        now = *deadline;
        return std::nullopt;
    }
    InputEvent e;
    e.kind = InputEvent::Kind::ScriptEnd;
    return e;
}

std::optional<InputEvent> NullHost::pollEvent() {
    if (auto e = woken.take()) return e;
    if (!bursts) return pendingShutdownEvent();
    return take();
}

}  // namespace qms::host
