// SPDX-License-Identifier: GPL-3.0-or-later
// What the Windows layer relies on from every host, run against each: the
// headless host (a script), the null host (queued input), the SDL host on an
// X server (tests/xvfb/contract.sh: the keyboard and pointer of xdotool) and
// the layer-shell host on a Wayland compositor with layers
// (tests/wayland/contract.sh: the tests' virtual devices). Each host is given
// the same input, after a wait, in its own way, and each says what its
// display shows where it has one; where a host differs by design (host.h
// says how), the case says so.
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <latch>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/headless/headless_host.h"
#include "host/headless/script.h"
#include "host/keys.h"
#include "host/null/null_host.h"
#include "host/sdl/sdl_host.h"
#include "host/ticks.h"
#include "host/wayland/wayland_host.h"
#include "host/x11_screen.h"

namespace {

using qms::host::Button;
using qms::host::Host;
using qms::host::InputEvent;
using K = qms::host::InputEvent::Kind;

// The input comes after this wait; long enough for the real hosts' clock
// that a call which returns at once cannot have waited it out.
constexpr uint32_t kWaitMs = 500;
// The virtual clocks start just before the tick count wraps, so that every
// deadline and wait below crosses it.
constexpr uint32_t kVirtualStart = 0u - 200u;

struct Point {
    int x, y;
};

InputEvent event(K kind, int x = 0, int y = 0, Button button = Button::Left) {
    InputEvent e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.button = button;
    return e;
}

InputEvent key(K kind, int vk, bool shift = false) {
    InputEvent e = event(kind);
    e.vk = vk;
    e.shift = shift;
    return e;
}

InputEvent text(const char* t) {
    InputEvent e = event(K::Text);
    e.text = t;
    return e;
}

// A move, a key without a character, typed text, a letter with Shift and a
// right click.
std::vector<InputEvent> given() {
    return {event(K::MouseMove, 10, 20),
            key(K::KeyDown, qms::host::keys::F1),
            key(K::KeyUp, qms::host::keys::F1),
            text("ab"),
            key(K::KeyDown, 'C', true),
            text("C"),
            key(K::KeyUp, 'C', true),
            event(K::ButtonDown, 30, 40, Button::Right),
            event(K::ButtonUp, 30, 40, Button::Right)};
}

// The same input from a real keyboard and pointer: each letter typed with
// its key, and the pointer moved to the place of the click first. The
// Shift key is a key of its own where the keyboard presses it (the tests'
// Wayland keyboard only says that it is held).
std::vector<InputEvent> typed(bool shiftKey) {
    using qms::host::keys::F1;
    using qms::host::keys::Shift;
    std::vector<InputEvent> events{event(K::MouseMove, 10, 20), key(K::KeyDown, F1), key(K::KeyUp, F1),
                                   key(K::KeyDown, 'A'),        text("a"),           key(K::KeyUp, 'A'),
                                   key(K::KeyDown, 'B'),        text("b"),           key(K::KeyUp, 'B')};
    if (shiftKey) events.push_back(key(K::KeyDown, Shift, true));
    for (const InputEvent& e : {key(K::KeyDown, 'C', true), text("C"), key(K::KeyUp, 'C', true)}) events.push_back(e);
    if (shiftKey) events.push_back(key(K::KeyUp, Shift, false));
    for (const InputEvent& e : {event(K::MouseMove, 30, 40), event(K::ButtonDown, 30, 40, Button::Right),
                                event(K::ButtonUp, 30, 40, Button::Right)})
        events.push_back(e);
    return events;
}

// Runs a tool of the tests with `input` on its standard input (nothing
// when empty), its output dropped; returns its pid.
pid_t spawn(const std::vector<std::string>& argv, int input = -1) {
    pid_t pid = fork();
    if (pid == 0) {
        if (input >= 0) dup2(input, 0);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    return pid;
}

// What each host is given, and what a case can see of it beyond the host's
// own answers. Each probe answers nullopt where the host has nothing of the
// kind to look at (no display, or nothing of it a client can see).
struct Maker {
    std::string skip;  // why the host cannot run here
    std::vector<InputEvent> expected() const { return given(); }
    // The display shows at each point what the framebuffer holds.
    std::optional<bool> shows(Host&, const std::vector<Point>&) { return std::nullopt; }
    // Where the display's pointer is, in the program's screen coordinates.
    std::optional<Point> pointer() { return std::nullopt; }
    // The pointer's picture comes to be shown or hidden as `visible` says.
    std::optional<bool> cursorShows(Host&, bool visible) { return std::nullopt; }
    // Which of the keyboard and pointer another program could take now.
    std::optional<qms::test::X11Screen::Free> othersCanGrab(Host&) { return std::nullopt; }
    // Another program holds the keyboard and pointer (true where one can),
    // or lets them go.
    bool othersHold(bool) { return false; }
    // The host of the same kind shows configure mode's dialogs
    // (makeForDialogs: one made afresh, once the saver's is gone).
    static constexpr bool kDialogs = true;
};

struct HeadlessHost : Maker {
    static constexpr bool kVirtualClock = true;
    static constexpr bool kSound = false;  // no device: the saver runs silently
    std::unique_ptr<Host> make() {
        qms::host::HeadlessSettings settings;
        qms::host::ScriptError error;
        auto script =
            qms::host::parseScript("wait " + std::to_string(kWaitMs) +
                                       "\nmove 10 20\nkey F1\ntype ab\nkey shift+C\nclick 30 40 right\nwait 60000\n",
                                   error);
        EXPECT_TRUE(script) << error.message;
        if (script) settings.script = *script;
        settings.startTicks = kVirtualStart;
        settings.localStart.tm_year = 126;
        settings.localStart.tm_mday = 31;
        settings.localStart.tm_hour = 23;
        settings.localStart.tm_min = 59;
        settings.localStart.tm_sec = 59;
        auto h = std::make_unique<qms::host::HeadlessHost>(settings);
        EXPECT_TRUE(h->start(qms::host::Mode::Saver));
        return h;
    }
    std::unique_ptr<Host> makeForDialogs() {
        return std::make_unique<qms::host::HeadlessHost>(qms::host::HeadlessSettings{});
    }
    Point screen() const { return {640, 480}; }
};

struct NullHost : Maker {
    static constexpr bool kVirtualClock = true;
    static constexpr bool kSound = true;  // a device in memory
    std::unique_ptr<Host> make() {
        auto h = std::make_unique<qms::host::NullHost>();
        h->now = kVirtualStart;
        h->input.push_back(qms::host::Fed::pause(kWaitMs));
        for (const InputEvent& e : given()) h->input.push_back(e);
        null = h.get();
        EXPECT_TRUE(h->start(qms::host::Mode::Saver));
        return h;
    }
    std::unique_ptr<Host> makeForDialogs() { return std::make_unique<qms::host::NullHost>(); }
    Point screen() const { return {640, 480}; }
    std::optional<bool> cursorShows(Host&, bool visible) { return null->cursorVisible == visible; }
    std::optional<qms::test::X11Screen::Free> othersCanGrab(Host&) {
        return qms::test::X11Screen::Free{!null->grabbed, !null->grabbed};
    }
    bool othersHold(bool on) {
        null->grabWorks = !on;
        return true;
    }
    qms::host::NullHost* null = nullptr;
};

// The SDL host in saver mode on the X server of DISPLAY, with xdotool
// (QMS_XINPUT) as the keyboard and pointer once the wait is over; a
// connection of the test's own looks at the screen.
struct SdlHost : Maker {
    static constexpr bool kVirtualClock = false;
    static constexpr bool kSound = true;  // SDL's dummy sound driver (the rig's)
    std::unique_ptr<Host> make() {
        const char* tool = getenv("QMS_XINPUT");
        if (!getenv("DISPLAY") || !tool) {
            skip = "no X server with the tests' input tool (tests/xvfb/contract.sh)";
            return nullptr;
        }
        x = qms::test::X11Screen::open();
        if (!x) {
            skip = "no X server at DISPLAY";
            return nullptr;
        }
        std::string error;
        bool noDisplay = false;
        auto h = qms::host::SdlHost::create(error, noDisplay);
        EXPECT_TRUE(h) << error;
        if (!h) return nullptr;
        EXPECT_TRUE(h->start(qms::host::Mode::Saver));
        // The window's arrival under the pointer is no input of the user's.
        for (uint32_t until = h->ticks() + 100; !qms::host::tickReached(h->ticks(), until);) h->waitEvent(until);
        feeder = std::thread([tool = std::string(tool)] {
            std::this_thread::sleep_for(std::chrono::milliseconds(kWaitMs));
            // (Its `type` takes the rest of the line as the text.)
            for (std::vector<std::string> step :
                 {std::vector<std::string>{"mousemove", "10", "20", "key", "F1"},
                  {"type", "ab"},
                  {"keydown", "shift", "key", "c", "keyup", "shift", "mousemove", "30", "40", "click", "3"}}) {
                step.insert(step.begin(), tool);
                if (pid_t pid = spawn(step); pid > 0) waitpid(pid, nullptr, 0);
            }
        });
        return h;
    }
    std::unique_ptr<Host> makeForDialogs() {
        std::string error;
        bool noDisplay = false;
        auto h = qms::host::SdlHost::create(error, noDisplay);
        EXPECT_TRUE(h) << error;
        return h;
    }
    ~SdlHost() {
        if (feeder.joinable()) feeder.join();
        SDL_Quit();
    }
    std::vector<InputEvent> expected() const { return typed(true); }
    Point screen() const { return {x->width(), x->height()}; }
    // A present does not wait for the server: the picture is there soon
    // after, with no further call of the host's.
    std::optional<bool> shows(Host& h, const std::vector<Point>& points) {
        for (int tries = 0; tries < 50; ++tries) {
            if (showsNow(h, points)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    bool showsNow(Host& h, const std::vector<Point>& points) {
        for (Point p : points)
            if (x->pixel(p.x, p.y) != h.framebuffer().at(p.x, p.y)) return false;
        return true;
    }
    std::optional<Point> pointer() {
        Point p{};
        x->pointer(p.x, p.y);
        return p;
    }
    // (The server takes the host's change on a connection of its own, soon.)
    std::optional<bool> cursorShows(Host&, bool visible) {
        for (int tries = 0; tries < 50; ++tries) {
            std::optional<bool> shown = x->cursorShown();
            if (!shown) return std::nullopt;
            if (*shown == visible) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    std::optional<qms::test::X11Screen::Free> othersCanGrab(Host&) { return x->free(); }
    bool othersHold(bool on) { return x->hold(on) || !on; }
    std::unique_ptr<qms::test::X11Screen> x;
    std::thread feeder;
};

// The layer-shell host on the compositor of WAYLAND_DISPLAY, in saver mode;
// the input comes from the tests' keyboard and pointer tool (QMS_WLINPUT),
// fed once the wait is over; grim takes the pictures of the outputs.
struct WaylandHost : Maker {
    static constexpr bool kVirtualClock = false;
    static constexpr bool kSound = true;  // SDL's dummy sound driver (the rig's)
    std::unique_ptr<Host> make() {
        const char* tool = getenv("QMS_WLINPUT");
        if (!getenv("WAYLAND_DISPLAY") || !tool) {
            skip = "no Wayland compositor with the tests' input tool (tests/wayland-run.sh)";
            return nullptr;
        }
        std::string error;
        auto h = qms::host::WaylandHost::create(error);
        if (!h) {
            skip = error;
            return nullptr;
        }
        EXPECT_TRUE(h->start(qms::host::Mode::Saver));
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return nullptr;
        pid = spawn({tool}, fds[0]);
        close(fds[0]);
        feeder = std::thread([fd = fds[1]] {
            std::this_thread::sleep_for(std::chrono::milliseconds(kWaitMs));
            const char commands[] = "move 10 20 1440 600\nkey F1\ntype ab\nkey C\nmove 30 40 1440 600\nclick right\n";
            ssize_t n = write(fd, commands, sizeof commands - 1);
            (void)n;
            close(fd);
        });
        return h;
    }
    static constexpr bool kDialogs = false;  // configure mode is the SDL host's
    std::unique_ptr<Host> makeForDialogs() {
        std::string error;
        auto h = qms::host::WaylandHost::create(error);
        EXPECT_TRUE(h) << error;
        return h;
    }
    std::vector<InputEvent> expected() const { return typed(false); }
    Point screen() const { return {800, 600}; }  // the rig's first output
    // The compositor shows a frame once it asks for one: the host runs its
    // loop while the pictures are taken, a second or two at most.
    std::optional<bool> shows(Host& h, const std::vector<Point>& points) {
        for (int tries = 0; tries < 40; ++tries) {
            for (uint32_t until = h.ticks() + 50; !qms::host::tickReached(h.ticks(), until);) h.waitEvent(until);
            if (showsNow(h, points)) return true;
        }
        return false;
    }
    bool showsNow(Host& h, const std::vector<Point>& points) {
        FILE* grim = popen("grim -t ppm - 2>/dev/null", "r");
        if (!grim) return false;
        int w = 0, hgt = 0, max = 0;
        bool ok = fscanf(grim, "P6 %d %d %d", &w, &hgt, &max) == 3 && fgetc(grim) != EOF && max == 255;
        std::vector<unsigned char> rgb(ok ? size_t(w) * size_t(hgt) * 3 : 0);
        ok = ok && fread(rgb.data(), 1, rgb.size(), grim) == rgb.size();
        pclose(grim);
        for (Point p : points) {
            if (!ok || p.x >= w || p.y >= hgt) return false;
            const unsigned char* px = &rgb[(size_t(p.y) * size_t(w) + size_t(p.x)) * 3];
            if (qms::host::rgb(px[0], px[1], px[2]) != h.framebuffer().at(p.x, p.y)) return false;
        }
        return true;
    }
    ~WaylandHost() {
        if (feeder.joinable()) feeder.join();
        if (pid > 0) waitpid(pid, nullptr, 0);
    }
    pid_t pid = -1;
    std::thread feeder;
};

template <class Maker>
class HostContract : public ::testing::Test {
protected:
    void SetUp() override {
        host = maker.make();
        if (!host && !maker.skip.empty()) GTEST_SKIP() << maker.skip;
        ASSERT_TRUE(host);
    }
    void TearDown() override { host.reset(); }

    // Everything the host gives, as the loop takes it (a wait, then what is
    // ready at once), until the input has ended or the clock has run well
    // past it; each wait has a deadline, as a program with a timer has.
    std::vector<InputEvent> takeAll(size_t want) {
        std::vector<InputEvent> got;
        uint32_t start = host->ticks();
        while (got.size() < want && host->ticks() - start < 20 * kWaitMs) {
            for (auto e = host->waitEvent(host->ticks() + 50); e; e = host->pollEvent()) {
                if (e->kind == K::ScriptEnd) return got;
                got.push_back(*e);
            }
        }
        return got;
    }
    std::vector<InputEvent> takeAll() { return takeAll(maker.expected().size()); }
    // The loop run until the clock reaches `due`, what comes meanwhile
    // dropped (a script's end stops it: its clock runs no further).
    void runUntil(uint32_t due) {
        while (!qms::host::tickReached(host->ticks(), due))
            if (auto e = host->waitEvent(due); e && e->kind == K::ScriptEnd) return;
    }

    Maker maker;
    std::unique_ptr<Host> host;
};

struct Names {
    template <class T>
    static std::string GetName(int) {
        if (std::is_same_v<T, HeadlessHost>) return "Headless";
        if (std::is_same_v<T, NullHost>) return "Null";
        if (std::is_same_v<T, WaylandHost>) return "Wayland";
        return "Sdl";
    }
};
using Hosts = ::testing::Types<HeadlessHost, NullHost, SdlHost, WaylandHost>;
TYPED_TEST_SUITE(HostContract, Hosts, Names);

// ---- Time and deadlines ---------------------------------------------------------

// A deadline that has come already (a timer is due) is no wait: the host
// answers at once, and nothing of the input to come is run or skipped.
TYPED_TEST(HostContract, APassedDeadlineReturnsAtOnce) {
    uint32_t start = this->host->ticks();
    for (uint32_t back : {0u, 1u, 100000u}) {
        SCOPED_TRACE("deadline " + std::to_string(back) + " ms ago");
        auto e = this->host->waitEvent(start - back);
        EXPECT_FALSE(e) << "an event of kind " << int(e->kind);
        if (TypeParam::kVirtualClock) {
            EXPECT_EQ(this->host->ticks(), start);
        } else {
            EXPECT_LT(this->host->ticks() - start, kWaitMs);
        }
    }
    EXPECT_EQ(this->takeAll().size(), this->maker.expected().size());
}

// A deadline before the input ends the wait there, not before it and (on a
// virtual clock) not after it; the input comes later all the same. Without a
// deadline the wait lasts until the input.
TYPED_TEST(HostContract, AWaitEndsAtItsDeadlineOrTheInput) {
    Host& h = *this->host;
    const uint32_t start = h.ticks();
    auto e = h.waitEvent(start + 40);
    EXPECT_FALSE(e) << "an event of kind " << int(e->kind) << " before the input";
    EXPECT_TRUE(qms::host::tickReached(h.ticks(), start + 40)) << h.ticks() - start << " ms";
    if (TypeParam::kVirtualClock) {
        EXPECT_EQ(h.ticks(), start + 40);
    }
    EXPECT_LT(h.ticks() - start, kWaitMs);

    e = h.waitEvent(std::nullopt);
    ASSERT_TRUE(e);
    const InputEvent first = this->maker.expected().front();
    EXPECT_EQ(int(e->kind), int(first.kind));
    EXPECT_EQ(e->x, first.x);
    EXPECT_EQ(e->y, first.y);
    if (TypeParam::kVirtualClock) {
        EXPECT_EQ(h.ticks(), start + kWaitMs) << "the clock ran to the input's time";
    }
    EXPECT_EQ(this->takeAll(this->maker.expected().size() - 1).size(), this->maker.expected().size() - 1);
}

// A poll never waits: before the input's time it has nothing, and a virtual
// clock stands still.
TYPED_TEST(HostContract, APollNeverWaits) {
    const uint32_t start = this->host->ticks();
    for (int i = 0; i < 3; ++i) {
        auto e = this->host->pollEvent();
        EXPECT_FALSE(e) << "an event of kind " << int(e->kind) << " before the input";
    }
    if (TypeParam::kVirtualClock) {
        EXPECT_EQ(this->host->ticks(), start);
    } else {
        EXPECT_LT(this->host->ticks() - start, kWaitMs);
    }
}

// The clock runs forward only, whatever the deadlines asked for.
TYPED_TEST(HostContract, TicksNeverGoBack) {
    uint32_t last = this->host->ticks();
    size_t events = 0;
    for (int i = 0; i < 400 && events < this->maker.expected().size(); ++i) {
        uint32_t now = this->host->ticks();
        const std::optional<uint32_t> deadlines[] = {now + 7, now - 3, now + 61, now};
        auto e = this->host->waitEvent(deadlines[i % 4]);
        if (e && e->kind != K::ScriptEnd) ++events;
        uint32_t after = this->host->ticks();
        EXPECT_FALSE(qms::host::tickBefore(after, last)) << "call " << i << ": " << after << " after " << last;
        last = after;
    }
    EXPECT_EQ(events, this->maker.expected().size());
}

// The local time is a normalised date, and runs with the clock: 1.5 s of
// ticks later it is one or two seconds on (the second may turn just after
// the first reading). The null host's is what its owner set.
TYPED_TEST(HostContract, LocalTimeRunsWithTheClock) {
    Host& h = *this->host;
    std::tm before = h.localTime();
    std::tm normal = before;
    const time_t then = timegm(&normal);
    EXPECT_EQ(normal.tm_mday, before.tm_mday);
    EXPECT_EQ(normal.tm_hour, before.tm_hour);
    EXPECT_EQ(normal.tm_sec, before.tm_sec);
    this->runUntil(h.ticks() + 1500);
    std::tm after = h.localTime();
    const time_t now = timegm(&after);
    if (std::is_same_v<TypeParam, NullHost>) {
        EXPECT_EQ(now, then);
    } else {
        EXPECT_GE(now - then, 1);
        EXPECT_LE(now - then, 2);
    }
}

// ---- Input -----------------------------------------------------------------------

// The input arrives in the order it was given, nothing lost or doubled.
TYPED_TEST(HostContract, EventsComeInOrder) {
    std::vector<InputEvent> got = this->takeAll();
    std::vector<InputEvent> want = this->maker.expected();
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE("event " + std::to_string(i));
        EXPECT_EQ(int(got[i].kind), int(want[i].kind));
        EXPECT_EQ(got[i].vk, want[i].vk);
        EXPECT_EQ(got[i].text, want[i].text);
        if (want[i].kind == K::KeyDown || want[i].kind == K::KeyUp) {
            EXPECT_EQ(got[i].shift, want[i].shift);
            EXPECT_EQ(got[i].alt, want[i].alt);
            EXPECT_EQ(got[i].ctrl, want[i].ctrl);
        } else if (want[i].kind != K::Text) {
            EXPECT_EQ(got[i].x, want[i].x);
            EXPECT_EQ(got[i].y, want[i].y);
            EXPECT_EQ(int(got[i].button), int(want[i].button));
        }
    }
    // The host's cursor is where the last mouse event put it.
    int x = 0, y = 0;
    this->host->cursorPos(x, y);
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 40);
}

// The input method's switch is a state of its own: the layout's characters
// come whether it is on or off.
TYPED_TEST(HostContract, TextComesWhateverTheInputMethod) {
    Host& h = *this->host;
    EXPECT_FALSE(h.textInputOn());
    h.setTextInput(true);
    EXPECT_TRUE(h.textInputOn());
    std::string texts, want;
    for (const InputEvent& e : this->takeAll()) texts += e.text;
    for (const InputEvent& e : this->maker.expected()) want += e.text;
    EXPECT_EQ(texts, want);
    h.setTextInput(false);
    EXPECT_FALSE(h.textInputOn());
}

// Another thread's wake-ups end the wait with one Wake event, however many
// came before it was taken, and the input is kept; on the real clock a
// wake-up during a long wait ends it then.
TYPED_TEST(HostContract, AWakeFromAnotherThreadEndsTheWait) {
    Host& h = *this->host;
    std::thread([&h] {
        for (int i = 0; i < 3; ++i) h.wake();
    }).join();
    auto e = h.waitEvent(h.ticks() + 10 * kWaitMs);
    ASSERT_TRUE(e);
    EXPECT_EQ(int(e->kind), int(K::Wake));
    e = h.pollEvent();
    EXPECT_TRUE(!e || e->kind != K::Wake) << "three wake-ups before one was taken are one";
    if (!TypeParam::kVirtualClock) {
        const uint32_t start = h.ticks();
        std::thread later([&h] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            h.wake();
        });
        e = h.waitEvent(start + 10 * kWaitMs);
        later.join();
        ASSERT_TRUE(e);
        EXPECT_EQ(int(e->kind), int(K::Wake));
        EXPECT_LT(h.ticks() - start, kWaitMs) << "the wait ended at the wake-up, before the input";
    }
    EXPECT_EQ(this->takeAll().size(), this->maker.expected().size());
}

// Wake-ups from several threads at once are one event too: the movie's
// decoder and a signal's watcher may both call it as the picture is due.
// Each round lets eight threads go at the same moment.
TYPED_TEST(HostContract, WakesFromManyThreadsAtOnceAreOne) {
    Host& h = *this->host;
    for (int round = 0; round < 50; ++round) {
        std::latch go(8);
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&h, &go] {
                go.arrive_and_wait();
                for (int i = 0; i < 50; ++i) h.wake();
            });
        for (std::thread& t : threads) t.join();
        int wakes = 0;
        for (auto e = h.pollEvent(); e; e = h.pollEvent()) wakes += e->kind == K::Wake;
        ASSERT_EQ(wakes, 1) << "round " << round;
    }
}

// A wake-up with no wait under way comes with the next poll, once; nothing
// of it is left to end a later wait early.
TYPED_TEST(HostContract, AWakeComesWithTheNextPoll) {
    Host& h = *this->host;
    h.wake();
    h.wake();
    auto e = h.pollEvent();
    ASSERT_TRUE(e);
    EXPECT_EQ(int(e->kind), int(K::Wake));
    const uint32_t start = h.ticks();
    e = h.waitEvent(start + 40);
    EXPECT_FALSE(e) << "an event of kind " << int(e->kind);
    EXPECT_TRUE(qms::host::tickReached(h.ticks(), start + 40)) << "the wait ended early, after " << h.ticks() - start;
}

// ---- The cursor and the grab -----------------------------------------------------

// The cursor starts inside the screen and is where the program puts it; the
// display's pointer goes there too (a Wayland client cannot move it, so only
// the layer-shell host's own idea moves), and no movement of the user's
// comes of it. Its picture shows and hides as the program says.
TYPED_TEST(HostContract, TheCursorIsWhereTheProgramPutsIt) {
    Host& h = *this->host;
    int x = -1, y = -1;
    h.cursorPos(x, y);
    EXPECT_TRUE(x >= 0 && x < h.screenWidth() && y >= 0 && y < h.screenHeight()) << x << "," << y;
    const Point to{h.screenWidth() / 4, h.screenHeight() / 3};
    h.setCursorPos(to.x, to.y);
    h.cursorPos(x, y);
    EXPECT_EQ(x, to.x);
    EXPECT_EQ(y, to.y);
    if (const std::optional<Point> at = this->maker.pointer()) {
        EXPECT_EQ(at->x, to.x);
        EXPECT_EQ(at->y, to.y);
    } else {
        EXPECT_TRUE((std::is_same_v<TypeParam, WaylandHost> || TypeParam::kVirtualClock))
            << "a host on X moves the display's pointer";
    }
    for (const uint32_t until = h.ticks() + 100;;) {
        auto e = h.waitEvent(until);
        EXPECT_TRUE(!e || e->kind != K::MouseMove) << "a move to " << e->x << "," << e->y;
        if (qms::host::tickReached(h.ticks(), until)) break;
    }
    for (bool visible : {true, false, true}) {
        h.showCursor(visible);
        if (auto shows = this->maker.cursorShows(h, visible)) {
            EXPECT_TRUE(*shows) << (visible ? "hidden" : "shown");
        } else {
            // No display, or a compositor that draws the pointer where no
            // client can look.
            EXPECT_TRUE((std::is_same_v<TypeParam, HeadlessHost> || std::is_same_v<TypeParam, WaylandHost>));
        }
    }
}

// The keyboard and mouse are taken and let go as asked: no other program can
// take them while they are held. (Nothing to take without a display; the
// layer-shell surfaces hold the keyboard while they are shown.)
TYPED_TEST(HostContract, TheGrabIsTakenAndLetGo) {
    Host& h = *this->host;
    for (bool on : {true, false, true}) {
        SCOPED_TRACE(on ? "taken" : "let go");
        EXPECT_TRUE(h.grabInput(on));
        if (auto others = this->maker.othersCanGrab(h)) {
            EXPECT_EQ(others->keyboard, !on) << "the keyboard";
            EXPECT_EQ(others->pointer, !on) << "the pointer";
        } else {
            // Nothing to take without a display; the compositor keeps the
            // keyboard with the layer surfaces.
            EXPECT_TRUE((std::is_same_v<TypeParam, HeadlessHost> || std::is_same_v<TypeParam, WaylandHost>));
        }
    }
    EXPECT_EQ(this->takeAll().size(), this->maker.expected().size()) << "the input reaches the saver under its grab";
}

// While another program holds the keyboard and pointer the grab is refused,
// at once (the loop asks again and again meanwhile); letting go never is,
// and once they are free the grab is taken.
TYPED_TEST(HostContract, AGrabHeldElsewhereIsRefused) {
    Host& h = *this->host;
    EXPECT_TRUE(h.grabInput(false));
    if (!this->maker.othersHold(true)) GTEST_SKIP() << "no other program can hold the input here";
    const uint32_t start = h.ticks();
    EXPECT_FALSE(h.grabInput(true));
    EXPECT_LT(h.ticks() - start, kWaitMs) << "the refusal held the loop";
    EXPECT_TRUE(h.grabInput(false)) << "letting go failed";
    EXPECT_TRUE(this->maker.othersHold(false));
    EXPECT_TRUE(h.grabInput(true));
    if (auto others = this->maker.othersCanGrab(h)) {
        EXPECT_FALSE(others->keyboard);
        EXPECT_FALSE(others->pointer);
    }
}

// ---- The screen ------------------------------------------------------------------

// The screen is the display's (the saver's monitor), the framebuffer of its
// size, and the size holds whatever the run does.
TYPED_TEST(HostContract, TheScreenIsTheDisplaysAndHoldsItsSize) {
    Host& h = *this->host;
    const Point size = this->maker.screen();
    EXPECT_EQ(h.screenWidth(), size.x);
    EXPECT_EQ(h.screenHeight(), size.y);
    EXPECT_EQ(h.framebuffer().width, size.x);
    EXPECT_EQ(h.framebuffer().height, size.y);
    EXPECT_EQ(h.framebuffer().size(), size_t(size.x) * size_t(size.y));
    const qms::host::Framebuffer* fb = &h.framebuffer();
    h.present();
    this->takeAll();
    EXPECT_EQ(h.screenWidth(), size.x);
    EXPECT_EQ(h.screenHeight(), size.y);
    EXPECT_EQ(&h.framebuffer(), fb) << "the program draws into one framebuffer for the run";
}

// What is presented shows: the whole screen, an area (the rest as it was),
// and an area reaching past the screen's edges, clipped to it. The hosts
// without a display have nothing else to show than the framebuffer.
TYPED_TEST(HostContract, WhatIsPresentedShows) {
    Host& h = *this->host;
    qms::host::Framebuffer& fb = h.framebuffer();
    const int w = fb.width, ht = fb.height;
    for (int y = 0; y < ht; ++y)
        for (int x = 0; x < w; ++x) fb.row(y)[x] = qms::host::rgb(uint8_t(x), uint8_t(y), 0x40);
    h.present();
    const std::vector<Point> corners{{0, 0}, {w - 1, 0}, {0, ht - 1}, {w - 1, ht - 1}, {w / 2, ht / 3}};
    const std::optional<bool> display = this->maker.shows(h, corners);
    if (!display) {
        EXPECT_TRUE(TypeParam::kVirtualClock) << "a real host has a display to look at";
        return;
    }
    EXPECT_TRUE(*display) << "the whole screen";

    for (int y = 50; y < 150; ++y)
        for (int x = 100; x < 200; ++x) fb.row(y)[x] = 0xC0FFEE;
    h.presentArea(100, 50, 200, 150);
    EXPECT_EQ(this->maker.shows(h, {{100, 50}, {199, 149}, {150, 100}, {99, 50}, {200, 149}, {0, 0}}), true)
        << "an area";

    for (int y = 0; y < ht; ++y)
        for (int x = 0; x < w; ++x) fb.row(y)[x] = 0x123456;
    h.presentArea(-20, -20, w + 20, ht + 20);
    EXPECT_EQ(this->maker.shows(h, corners), true) << "an area past the edges";
}

// Configure mode: the program's windows show where it put them, as a window
// of the desktop, and what lies between and around them is the desktop's,
// not the framebuffer's. The layer-shell host shows no dialogs.
TYPED_TEST(HostContract, TheDialogsShowWhereTheProgramPutsThem) {
    this->host.reset();
    this->host = this->maker.makeForDialogs();
    ASSERT_TRUE(this->host);
    Host& h = *this->host;
    const bool started = h.start(qms::host::Mode::Configure);
    ASSERT_EQ(started, TypeParam::kDialogs);
    if (!started) return;
    qms::host::Framebuffer& fb = h.framebuffer();
    for (int y = 0; y < fb.height; ++y)
        for (int x = 0; x < fb.width; ++x)
            fb.row(y)[x] = x >= 100 && x < 300 && y >= 80 && y < 230 ? qms::host::rgb(uint8_t(x), uint8_t(y), 0x80)
                                                                     : 0xC0FFEE;
    qms::host::TopLevel dialog;
    dialog.left = 100;
    dialog.top = 80;
    dialog.right = 300;
    dialog.bottom = 230;
    dialog.dragLeft = 100;
    dialog.dragTop = 80;
    dialog.dragRight = 300;
    dialog.dragBottom = 98;
    dialog.title = "dialog";
    h.arrange({dialog});
    h.present();
    if (auto shown = this->maker.shows(h, {{100, 80}, {299, 229}, {200, 150}})) {
        EXPECT_TRUE(*shown) << "the dialog's pixels";
        for (Point outside : {Point{99, 80}, Point{300, 229}, Point{200, 79}, Point{200, 230}})
            EXPECT_EQ(this->maker.shows(h, {outside}), false)
                << outside.x << "," << outside.y << " shows the framebuffer";
    } else {
        EXPECT_TRUE(TypeParam::kVirtualClock) << "a real host has a display to look at";
    }
}

// ---- Sound -----------------------------------------------------------------------

// Sound plays at its rate: what is queued goes by the clock, not all at once,
// and a clear drops the rest; the device opens again in the same format.
// The headless host has no device: it runs silently, and keeps nothing.
TYPED_TEST(HostContract, SoundPlaysAtItsRate) {
    Host& h = *this->host;
    qms::host::AudioOut& audio = h.audio();
    const bool opened = audio.open(22050, 2);
    EXPECT_EQ(opened, TypeParam::kSound);
    std::vector<int16_t> second(22050 * 2, 1000);
    audio.queue(second.data(), second.size());
    if (!opened) {
        EXPECT_EQ(audio.queuedSamples(), 0u);
        return;
    }
    const size_t queued = audio.queuedSamples();
    EXPECT_GT(queued, second.size() / 2);
    EXPECT_LE(queued, second.size());
    this->runUntil(h.ticks() + 300);
    const size_t later = audio.queuedSamples();
    EXPECT_LT(later, queued) << "nothing played in 300 ms";
    EXPECT_GT(later, 0u) << "a second's sound gone in 300 ms";
    audio.clear();
    EXPECT_EQ(audio.queuedSamples(), 0u);
    audio.close();
    EXPECT_TRUE(audio.open(22050, 2));
    EXPECT_EQ(audio.queuedSamples(), 0u);
    audio.close();
}

// ---- The machine's settings ------------------------------------------------------

// Unless told otherwise (the headless host's environment, the null host's
// owner) every host is a plain machine: no pen, help that starts, a wave-out
// device at full volume, a movie toolbox that starts, no daemon's window.
TYPED_TEST(HostContract, AMachineIsPlainByDefault) {
    const Host& h = *this->host;
    EXPECT_FALSE(h.penLoaded());
    EXPECT_FALSE(h.helpFails());
    EXPECT_EQ(h.waveOutStart(), std::optional<uint32_t>(0xFFFFFFFFu));
    EXPECT_EQ(h.movieFault(), "");
    EXPECT_FALSE(h.inDaemonWindow());
}

// The layer-shell host takes nothing of SDL but the sound: SDL's video and
// its event queue (and so SDL's own keyboard code) never start, a movie's
// sound playing or not. It shows no dialogs: configure mode is the SDL host's.
TEST(WaylandHost, TakesNoInputThroughSdl) {
    if (!getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "no Wayland compositor";
    std::string error;
    auto h = qms::host::WaylandHost::create(error);
    if (!h) GTEST_SKIP() << error;
    EXPECT_FALSE(h->start(qms::host::Mode::Configure));
    ASSERT_TRUE(h->start(qms::host::Mode::Saver));
    bool sound = h->audio().open(22050, 2);
    h->present();
    h->waitEvent(h->ticks() + 100);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0u) << (sound ? "with sound" : "silent");
}

}  // namespace
