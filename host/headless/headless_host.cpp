#include "host/headless/headless_host.h"

#include <algorithm>
#include <cstdio>

#include "host/png.h"
#include "host/keys.h"
#include "host/signals.h"
#include "host/ticks.h"

namespace qms::host {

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
    if (vk >= '0' && vk <= '9') return std::string(1, shift ? ")!@#$%^&*("[vk - '0'] : char(vk));
    if (vk == keys::Space) return " ";
    return {};
}

std::optional<InputEvent> HeadlessHost::takePending() {
    if (auto e = pendingShutdownEvent()) return e;
    if (pending_.empty()) return std::nullopt;
    InputEvent e = pending_.front();
    pending_.pop_front();
    if (e.kind == InputEvent::Kind::MouseMove || e.kind == InputEvent::Kind::ButtonDown ||
        e.kind == InputEvent::Kind::ButtonUp)
        setCursorPos(e.x, e.y);
    return e;
}

std::optional<InputEvent> HeadlessHost::pollEvent() { return takePending(); }

std::optional<InputEvent> HeadlessHost::waitEvent(std::optional<uint32_t> deadline) {
    if (auto e = takePending()) return e;
    return runScript(deadline);
}

std::optional<InputEvent> HeadlessHost::runScript(std::optional<uint32_t> deadline) {
    using K = ScriptStep::Kind;
    while (pending_.empty()) {
        // A signal is seen between any two steps, also where they make no input.
        if (auto e = pendingShutdownEvent()) return e;
        if (next_ >= settings_.script.size()) {
            InputEvent e;
            e.kind = InputEvent::Kind::ScriptEnd;
            return e;
        }
        const ScriptStep& s = settings_.script[next_];
        auto push = [&](InputEvent::Kind kind) -> InputEvent& {
            pending_.emplace_back();
            pending_.back().kind = kind;
            return pending_.back();
        };
        auto mouse = [&](InputEvent::Kind kind, bool dbl = false) {
            InputEvent e;
            e.kind = kind;
            e.x = std::clamp(s.x, 0, fb_.width - 1);
            e.y = std::clamp(s.y, 0, fb_.height - 1);
            e.button = s.button;
            e.dblclick = dbl;
            pending_.push_back(e);
        };
        switch (s.kind) {
            case K::Wait: {
                if (!waitUntil_) waitUntil_ = elapsed_ + s.ms;
                if (deadline) {
                    // Something of the program is due first: the clock stops there.
                    uint32_t ahead = ticksUntil(ticks(), *deadline);
                    if (ahead > 0 && elapsed_ + ahead <= *waitUntil_) {
                        elapsed_ += ahead;
                        return std::nullopt;
                    }
                }
                elapsed_ = *waitUntil_;
                waitUntil_.reset();
                break;
            }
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
                std::string error;
                if (!writePng(fb_, s.text, &error)) {
                    log("script line " + std::to_string(s.line) + ": snap " + s.text + ": " + error);
                    fprintf(stderr, "qmsmov: script line %d: cannot write %s: %s\n", s.line, s.text.c_str(),
                            error.c_str());
                    InputEvent e;
                    e.kind = InputEvent::Kind::Abort;
                    e.status = 2;
                    ++next_;
                    return e;
                }
                log("snap " + s.text);
                break;
            }
            case K::Dump:
                if (dumpProvider_) dumpProvider_();
                break;
            case K::End: {
                next_ = settings_.script.size();
                InputEvent e;
                e.kind = InputEvent::Kind::ScriptEnd;
                return e;
            }
        }
        ++next_;
    }
    return takePending();
}

}  // namespace qms::host
