// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/headless/headless_host.h"

#include <algorithm>
#include <cstdio>

#include "host/png.h"
#include "host/keys.h"
#include "host/ticks.h"

namespace qms::host {

// settings_ is declared first in the class, so it is filled before the members here that read it.
HeadlessHost::HeadlessHost(HeadlessSettings settings)
    : settings_(std::move(settings)),
      fb_(settings_.width, settings_.height),
      cx_(settings_.width / 2),
      cy_(settings_.height / 2),
      ime_(settings_.ime) {}

bool HeadlessHost::start(Mode mode) {
    log(mode == Mode::Saver ? "headless screen for the saver" : "headless screen for the configure dialog");
    return true;
}

std::tm HeadlessHost::localTime() {
    std::tm t = settings_.localStart;
    // May go past 59: 90000 ms adds 90 seconds, which timegm carries into the minutes and beyond.
    t.tm_sec += int(elapsed_ / 1000);
    t.tm_isdst = 0;
    // Normalise without the machine's time zone getting in.
    time_t flat = timegm(&t);
    std::tm out{};
    gmtime_r(&flat, &out);
    return out;
}

void HeadlessHost::cursorPos(int& x, int& y) const {
    x = cx_;
    y = cy_;
}

void HeadlessHost::setCursorPos(int x, int y) {
    cx_ = std::clamp(x, 0, fb_.width - 1);
    cy_ = std::clamp(y, 0, fb_.height - 1);
}

std::string usKeyText(int vk, bool shift) {
    if (vk >= 'A' && vk <= 'Z') return std::string(1, char(shift ? vk : vk + 32));
    // The string is indexed by digit, so shift with 2 gives '@'.
    if (vk >= '0' && vk <= '9') return std::string(1, shift ? ")!@#$%^&*("[vk - '0'] : char(vk));
    if (vk == keys::Space) return " ";
    return {};
}

std::optional<InputEvent> HeadlessHost::takePending() {
    if (auto e = woken_.take()) return e;
    auto e = takeFed(pending_);
    if (e && movesCursor(*e)) setCursorPos(e->x, e->y);
    return e;
}

std::optional<InputEvent> HeadlessHost::pollEvent() { return takePending(); }

// A step runs only once the program is idle: it has taken all that the steps
// before it gave, and nothing of its own is due. A signal is seen between
// any two steps, also where they give no input.
std::optional<InputEvent> HeadlessHost::waitEvent(std::optional<uint32_t> deadline) {
    for (;;) {
        if (auto e = takePending()) return e;
        // Something of the program is due: the clock stops there.
        if (deadline && tickReached(ticks(), *deadline)) return std::nullopt;
        // The front can only be a wait here, as takePending would have returned an event. If the
        // deadline cuts it short, the rest stays queued and the next turn returns at the check
        // above.
        if (!pending_.empty()) {
            elapsed_ += runFedWait(pending_, ticks(), deadline);
            continue;
        }
        if (auto e = runStep()) return e;
    }
}

std::optional<InputEvent> HeadlessHost::runStep() {
    using K = ScriptStep::Kind;
    auto ending = [](InputEvent::Kind kind, int status = 0) {
        InputEvent e;
        e.kind = kind;
        e.status = status;
        return e;
    };
    if (next_ >= settings_.script.size()) return ending(InputEvent::Kind::ScriptEnd);
    const ScriptStep& s = settings_.script[next_++];
    auto push = [&](InputEvent::Kind kind) -> InputEvent& {
        pending_.emplace_back(InputEvent{});
        pending_.back().event.kind = kind;
        return pending_.back().event;
    };
    auto mouse = [&](InputEvent::Kind kind, bool dbl = false) {
        InputEvent& e = push(kind);
        e.x = std::clamp(s.x, 0, fb_.width - 1);
        e.y = std::clamp(s.y, 0, fb_.height - 1);
        e.button = s.button;
        e.dblclick = dbl;
    };
    switch (s.kind) {
        case K::Wait: pending_.push_back(Fed::pause(s.ms)); break;
        case K::Move: mouse(InputEvent::Kind::MouseMove); break;
        case K::Click:
            mouse(InputEvent::Kind::ButtonDown);
            mouse(InputEvent::Kind::ButtonUp);
            break;
        case K::DblClick:
            mouse(InputEvent::Kind::ButtonDown);
            mouse(InputEvent::Kind::ButtonUp);
            mouse(InputEvent::Kind::ButtonDown, true);
            mouse(InputEvent::Kind::ButtonUp);
            break;
        case K::Down: mouse(InputEvent::Kind::ButtonDown); break;
        case K::Up: mouse(InputEvent::Kind::ButtonUp); break;
        case K::Key: {
            InputEvent& e = push(InputEvent::Kind::KeyDown);
            e.vk = s.vk;
            e.alt = s.alt;
            e.shift = s.shift;
            e.ctrl = s.ctrl;
            InputEvent up = e;
            up.kind = InputEvent::Kind::KeyUp;
            // The key's character, as a display's keyboard would type it.
            std::string text = usKeyText(s.vk, s.shift);
            if (!text.empty() && !s.ctrl) {
                InputEvent& t = push(InputEvent::Kind::Text);
                t.text = text;
                t.alt = s.alt;
            }
            pending_.push_back(up);
            break;
        }
        case K::Type: push(InputEvent::Kind::Text).text = s.text; break;
        case K::Deactivate: push(InputEvent::Kind::Deactivate); break;
        case K::SysCommand: push(InputEvent::Kind::SysCommand).syscmd = s.syscmd; break;
        case K::Snap: {
            if (auto written = writePng(fb_, s.text); !written) {
                const std::string& error = written.error();
                log("script line " + std::to_string(s.line) + ": snap " + s.text + ": " + error);
                fprintf(stderr, "qmsmov: script line %d: cannot write %s: %s\n", s.line, s.text.c_str(),
                        error.c_str());
                return ending(InputEvent::Kind::Abort, 2);
            }
            log("snap " + s.text);
            break;
        }
        case K::Dump:
            if (dumpProvider_) dumpProvider_();
            break;
        case K::End: next_ = settings_.script.size(); return ending(InputEvent::Kind::ScriptEnd);
    }
    return std::nullopt;
}

}  // namespace qms::host
