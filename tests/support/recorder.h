// SPDX-License-Identifier: GPL-3.0-or-later
// Message-sequence recording for tests.
//
// MessageLog writes down each message that reaches a watched window's
// procedure, or that a modal loop offers to the message-filter hook: the
// window, the message, whether it was sent or posted, wParam and lParam.
// A test compares what was written with a table of expected entries; on a
// mismatch both sides are printed in full.
//
// Recorder is a fixture for tests that watch what windows receive: a test
// world, the "recorder" window class whose procedure hands each message to
// the running test (and to its log), and the input a display would give.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/test_host.h"
#include "win/user/user.h"
#include "win/win16.h"

namespace qms::test {

// The one object of a kind that the running test has: procedures handed to
// the layer have no other way to reach it.
template <class T>
T*& running() {
    static T* current = nullptr;
    return current;
}

// The names that expected tables are written in; a test takes them all with
// `using namespace qms::test::sequence`.
namespace sequence {

// What an entry says besides its message; an expected entry compares
// wParam and lParam only when it carries `wparam` or `lparam`.
enum MsgFlags : unsigned {
    sent = 0x01,        // through SendMessage, or by the system from inside a call
    posted = 0x02,      // taken from the queue and dispatched by a message loop
    hook = 0x04,        // offered to the WH_MSGFILTER hook by a modal loop
    defwinproc = 0x08,  // arrived while the recorder's procedure was in DefWindowProc
    wparam = 0x10,
    lparam = 0x20,
    optional = 0x40,   // expected only: may be missing
    lparam_hi = 0x80,  // compare lParam's high word only (a notification code beside a window)
};

struct Msg {
    UINT message = 0;
    unsigned flags = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    HWND hwnd = 0;  // an expected entry compares it when set
};

// Tables joined: a common tail (a window's closing, say) after a case's own part.
inline std::vector<Msg> operator+(std::vector<Msg> a, const std::vector<Msg>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

::testing::AssertionResult sameSequence(const std::vector<Msg>& got, const std::vector<Msg>& expected);

}  // namespace sequence

using namespace sequence;

class MessageLog {
public:
    MessageLog() { running<MessageLog>() = this; }
    ~MessageLog() {
        if (hooked_) UnhookWindowsHook(WH_MSGFILTER, FARPROC(filterHook));
        for (auto& [hwnd, proc] : originals_)
            if (auto* w = win::user::find(hwnd); w && w->proc == watchedProc) w->proc = proc;
        running<MessageLog>() = nullptr;
    }
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;

    // From now on every message that reaches the window's procedure is
    // written down before the procedure runs; the procedure answers it.
    void watch(HWND hwnd) {
        win::user::Window& w = win::user::get(hwnd);
        if (w.proc == watchedProc) return;
        originals_[hwnd] = w.proc;
        w.proc = watchedProc;
    }
    bool watching(HWND hwnd) const { return originals_.count(hwnd) != 0; }
    // Watches every top-level window of the class that stands now; returns
    // those not watched before.
    std::vector<HWND> watchClass(const std::string& className) {
        std::vector<HWND> added;
        for (HWND h : win::user::state().zorder)
            if (win::user::get(h).cls->name == className && !watching(h)) {
                watch(h);
                added.push_back(h);
            }
        return added;
    }

    // Writes down, as `hook` entries, what the modal loops offer to the
    // message-filter hooks; the hooks installed before see it after.
    void hookModalLoops() {
        if (hooked_) return;
        next_ = SetWindowsHook(WH_MSGFILTER, FARPROC(filterHook));
        hooked_ = true;
    }

    // Dispatches a message taken from the queue, so that its delivery is
    // written down as posted.
    LONG dispatch(const MSG& m) {
        taken(m);
        LONG r = DispatchMessage(&m);
        taking_.reset();
        return r;
    }

    // Writes down a message that reached a procedure of the test's own
    // (a watched window's is written down by the log itself).
    void note(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        Msg m{message, sent, wParam, lParam, hwnd};
        if (taking_ && taking_->hwnd == hwnd && taking_->message == message && taking_->wParam == wParam &&
            taking_->lParam == lParam && depth_ == takenAt_) {
            m.flags = posted;
            taking_.reset();
        }
        if (inDefault_) m.flags |= defwinproc;
        entries_.push_back(m);
    }
    // Runs a procedure's call of DefWindowProc: what arrives meanwhile is
    // written down as defwinproc.
    template <class F>
    LRESULT inDefault(F call) {
        ++inDefault_;
        LRESULT r = call();
        --inDefault_;
        return r;
    }
    // Lives while a procedure whose message was written down runs: what it
    // sends or dispatches is nested, never the dispatched message itself.
    struct Depth {
        explicit Depth(MessageLog& log) : log_(log) { ++log_.depth_; }
        ~Depth() { --log_.depth_; }
        MessageLog& log_;
    };

    void clear() { entries_.clear(); }
    const std::vector<Msg>& entries() const { return entries_; }
    // The entries of one window (of every window for 0), hooks' included; of
    // the given messages only when `messages` names some.
    std::vector<Msg> of(HWND hwnd, std::initializer_list<UINT> messages = {}) const {
        std::vector<Msg> out;
        std::copy_if(entries_.begin(), entries_.end(), std::back_inserter(out), [&](const Msg& m) {
            return (!hwnd || m.hwnd == hwnd) &&
                   (messages.size() == 0 || std::find(messages.begin(), messages.end(), m.message) != messages.end());
        });
        return out;
    }
    size_t count(HWND hwnd, UINT message, std::optional<WPARAM> wParam = std::nullopt) const {
        return size_t(std::count_if(entries_.begin(), entries_.end(), [&](const Msg& m) {
            return m.hwnd == hwnd && m.message == message && (!wParam || m.wParam == *wParam);
        }));
    }

    // One line per entry, as the comparison prints it; an expected entry
    // shows only the parameters it compares.
    static std::string describe(const Msg& m, bool expected = false) {
        std::string s = win::user::messageName(m.message);
        auto add = [&](unsigned f, const char* name) {
            if (m.flags & f) s += std::string(" ") + name;
        };
        add(sent, "sent");
        add(posted, "posted");
        add(hook, "hook");
        add(defwinproc, "defwinproc");
        add(optional, "optional");
        char buf[64];
        if (!expected || (m.flags & wparam)) {
            snprintf(buf, sizeof buf, " wParam 0x%04X", unsigned(m.wParam));
            s += buf;
        }
        if (!expected || (m.flags & lparam)) {
            snprintf(buf, sizeof buf, " lParam 0x%08lX", (unsigned long)(DWORD)m.lParam);
            s += buf;
        } else if (m.flags & lparam_hi) {
            snprintf(buf, sizeof buf, " lParam 0x%04X....", unsigned(HIWORD(m.lParam)));
            s += buf;
        }
        if (m.hwnd) {
            snprintf(buf, sizeof buf, " hwnd 0x%04X", unsigned(m.hwnd));
            s += buf;
        }
        return s;
    }

private:
    static LRESULT watchedProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        MessageLog* log = running<MessageLog>();
        WNDPROC original = nullptr;
        if (log)
            if (auto it = log->originals_.find(hwnd); it != log->originals_.end()) original = it->second;
        if (!original) return DefWindowProc(hwnd, message, wParam, lParam);
        log->note(hwnd, message, wParam, lParam);
        LRESULT r;
        {
            Depth d(*log);
            r = original(hwnd, message, wParam, lParam);
        }
        if (message == WM_NCDESTROY) log->originals_.erase(hwnd);  // the handle may come again
        return r;
    }
    static LRESULT filterHook(INT code, WPARAM wParam, LPARAM lParam) {
        MessageLog* log = running<MessageLog>();
        if (!log) return 0;
        if (code >= 0)
            if (auto* m = static_cast<MSG*>(LParamToPtr(lParam)))
                log->entries_.push_back(Msg{m->message, hook, m->wParam, m->lParam, m->hwnd});
        LRESULT r = LRESULT(DefHookProc(code, wParam, lParam, &log->next_));
        if (!r && code >= 0)
            if (auto* m = static_cast<MSG*>(LParamToPtr(lParam))) log->taken(*m);  // the loop dispatches it next
        return r;
    }
    void taken(const MSG& m) {
        taking_ = m;
        takenAt_ = depth_;
    }

    std::vector<Msg> entries_;
    std::map<HWND, WNDPROC> originals_;
    std::optional<MSG> taking_;
    int takenAt_ = 0;
    int depth_ = 0;
    int inDefault_ = 0;
    bool hooked_ = false;
    FARPROC next_ = nullptr;
};

// Compares `got` with the table `expected` in order; an optional expected
// entry that does not match is skipped. Prints both sides on a mismatch.
inline ::testing::AssertionResult sequence::sameSequence(const std::vector<Msg>& got,
                                                         const std::vector<Msg>& expected) {
    constexpr unsigned kKind = sent | posted | hook | defwinproc;
    auto matches = [&](const Msg& e, const Msg& g) {
        return e.message == g.message && (e.flags & kKind) == (g.flags & kKind) && (!e.hwnd || e.hwnd == g.hwnd) &&
               (!(e.flags & wparam) || e.wParam == g.wParam) && (!(e.flags & lparam) || e.lParam == g.lParam) &&
               (!(e.flags & lparam_hi) || HIWORD(e.lParam) == HIWORD(g.lParam));
    };
    size_t gi = 0, ei = 0;
    std::string fault;
    while (ei < expected.size()) {
        if (gi < got.size() && matches(expected[ei], got[gi])) {
            ++ei;
            ++gi;
        } else if (expected[ei].flags & optional) {
            ++ei;
        } else {
            fault = "expected entry " + std::to_string(ei) + " (" + MessageLog::describe(expected[ei], true) + ") " +
                    (gi < got.size()
                         ? "but got entry " + std::to_string(gi) + " (" + MessageLog::describe(got[gi]) + ")"
                         : "but the log ended");
            break;
        }
    }
    if (fault.empty() && gi < got.size())
        fault = "more than expected, from entry " + std::to_string(gi) + " (" + MessageLog::describe(got[gi]) + ")";
    if (fault.empty()) return ::testing::AssertionSuccess();
    std::ostringstream out;
    out << fault << "\n  expected:\n";
    for (size_t i = 0; i < expected.size(); ++i)
        out << "    " << i << ": " << MessageLog::describe(expected[i], true) << "\n";
    out << "  got:\n";
    for (size_t i = 0; i < got.size(); ++i) out << "    " << i << ": " << MessageLog::describe(got[i]) << "\n";
    return ::testing::AssertionFailure() << out.str();
}

class Recorder : public ::testing::Test {
public:
    static constexpr const char* kClass = "recorder";

    // Registers the class in the current context; windows of it answer
    // through DefWindowProc while no recorder test runs.
    static void registerClass() {
        WNDCLASS wc{};
        wc.lpfnWndProc = proc;
        wc.lpszClassName = kClass;
        RegisterClass(&wc);
    }

protected:
    Recorder() {
        running<Recorder>() = this;
        registerClass();
    }
    ~Recorder() override { running<Recorder>() = nullptr; }

    // A message to a recorder window: write down in `seen` what the test
    // wants; a value answers the message, none passes it to DefWindowProc.
    virtual std::optional<LRESULT> record(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return std::nullopt; }

    HWND window(int x, int y, int w, int h, DWORD style = WS_POPUP | WS_VISIBLE, HWND parent = 0, int id = 0,
                HINSTANCE instance = 0) {
        return CreateWindowEx(0, kClass, "", style, x, y, w, h, parent, HMENU(id), instance, nullptr);
    }

    void queue(const host::InputEvent& e) { world.host.input.push_back(e); }
    void queueKey(host::InputEvent::Kind kind, int vk, const std::string& text = "", bool alt = false) {
        host::InputEvent e;
        e.kind = kind;
        e.vk = vk;
        e.text = text;
        e.alt = alt;
        queue(e);
    }
    void queuePointer(host::InputEvent::Kind kind, int x, int y) {
        host::InputEvent e;
        e.kind = kind;
        e.x = x;
        e.y = y;
        queue(e);
    }

    // The program's loop until the queue is empty; `each` sees every message
    // after it was dispatched.
    void pump(bool translate = true, const std::function<void(const MSG&)>& each = {}) {
        MSG m;
        while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
            if (translate) TranslateMessage(&m);
            log.dispatch(m);
            if (each) each(m);
        }
    }

    TestWorld world;
    MessageLog log;  // every message to a recorder window
    std::vector<std::string> seen;

private:
    static LRESULT proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        Recorder* r = running<Recorder>();
        if (!r) return DefWindowProc(hwnd, msg, wParam, lParam);
        r->log.note(hwnd, msg, wParam, lParam);
        MessageLog::Depth d(r->log);
        if (std::optional<LRESULT> answer = r->record(hwnd, msg, wParam, lParam)) return *answer;
        return r->log.inDefault([&] { return DefWindowProc(hwnd, msg, wParam, lParam); });
    }
};

}  // namespace qms::test
