// SPDX-License-Identifier: GPL-3.0-or-later
// A person's input for the application's tests: given to the host one
// event at a time from a thread timer, so that each event comes only once
// the program has handled those before it, modal loops included.
#pragma once
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "host/headless/headless_host.h"
#include "saver/scapp.h"
#include "support/recorder.h"
#include "support/test_host.h"

namespace qms::test {

// A key press as a keyboard gives it: the key, its character, the release.
inline std::vector<host::InputEvent> keyPress(int vk, bool alt = false) {
    std::vector<host::InputEvent> events;
    host::InputEvent e;
    e.kind = host::InputEvent::Kind::KeyDown;
    e.vk = vk;
    e.alt = alt;
    events.push_back(e);
    host::InputEvent t;
    t.kind = host::InputEvent::Kind::Text;
    t.text = host::usKeyText(vk, false);
    t.alt = alt;
    if (!t.text.empty()) events.push_back(t);
    e.kind = host::InputEvent::Kind::KeyUp;
    events.push_back(e);
    return events;
}

// Feeds `steps` to the host, one at each tick. Each tick first watches, in
// the log, the top-level windows of `watchedClass` that came since the
// last (in the order they came, each from its first step on). One feeder
// at a time.
class ScriptFeeder {
public:
    // An event, and where given, what places it at the moment it is given
    // (on a control of the dialog active then, say).
    struct Step {
        host::InputEvent event;
        std::function<void(host::InputEvent&)> place;
    };

    ScriptFeeder(TestHost& host, MessageLog& log, std::string watchedClass)
        : host_(host), log_(log), watchedClass_(std::move(watchedClass)) {
        current_ = this;
        start();
    }
    ~ScriptFeeder() {
        KillTimer(0, kTimer);
        current_ = nullptr;
    }
    ScriptFeeder(const ScriptFeeder&) = delete;
    ScriptFeeder& operator=(const ScriptFeeder&) = delete;

    void push(const host::InputEvent& e, std::function<void(host::InputEvent&)> place = {}) {
        steps.push_back({e, std::move(place)});
    }
    void key(int vk, bool alt = false) {
        for (const host::InputEvent& e : keyPress(vk, alt)) push(e);
    }
    void type(const std::string& text) {
        host::InputEvent e;
        e.kind = host::InputEvent::Kind::Text;
        e.text = text;
        push(e);
    }
    // Drops what is left of the steps and starts feeding anew.
    void restart() {
        steps.clear();
        start();
    }

    // The windows of the watched class, in the order they came.
    const std::vector<HWND>& watched() const { return watched_; }

    std::deque<Step> steps;
    // When the steps run out: the host is told that the script ended (as
    // the headless host's script ends) instead of just waiting for input.
    bool endScript = false;

private:
    static constexpr UINT kTimer = 77;

    void start() { SetTimer(0, kTimer, 1, FARPROC(tick)); }

    static void tick(HWND, UINT, UINT, DWORD) {
        ScriptFeeder& f = *current_;
        for (HWND h : f.log_.watchClass(f.watchedClass_)) f.watched_.push_back(h);
        if (f.steps.empty()) {
            KillTimer(0, kTimer);  // then the run ends once the program waits for input
            if (f.endScript) {
                host::InputEvent end;
                end.kind = host::InputEvent::Kind::ScriptEnd;
                f.host_.input.push_back(end);
            }
            return;
        }
        Step s = std::move(f.steps.front());
        f.steps.pop_front();
        if (s.place) s.place(s.event);
        f.host_.input.push_back(s.event);
    }

    static inline ScriptFeeder* current_ = nullptr;
    TestHost& host_;
    MessageLog& log_;
    std::string watchedClass_;
    std::vector<HWND> watched_;
};

}  // namespace qms::test
