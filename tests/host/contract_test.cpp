// SPDX-License-Identifier: GPL-3.0-or-later
// What the Windows layer's loop relies on from every host, run against each:
// the headless host (a script), the null host (queued input), the real
// host on SDL's off-screen video driver (events as the display would send
// them) and, on a Wayland compositor with layers, the layer-shell host
// (keys and pointer of the tests' virtual devices). Each is given the same
// input, after a wait, in its own way.
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/headless/headless_host.h"
#include "host/headless/script.h"
#include "host/keys.h"
#include "host/null/null_host.h"
#include "host/sdl/sdl_host.h"
#include "host/ticks.h"
#include "host/wayland/wayland_host.h"

namespace {

using qms::host::Button;
using qms::host::Host;
using qms::host::InputEvent;
using K = qms::host::InputEvent::Kind;

// The input comes after this wait; long enough for the real host's clock
// that a call which returns at once cannot have waited it out.
constexpr uint32_t kWaitMs = 500;

InputEvent event(K kind, int x = 0, int y = 0, Button button = Button::Left) {
    InputEvent e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.button = button;
    return e;
}

InputEvent key(K kind, int vk) {
    InputEvent e = event(kind);
    e.vk = vk;
    return e;
}

InputEvent text(const char* t) {
    InputEvent e = event(K::Text);
    e.text = t;
    return e;
}

// A move, a key without a character, typed text and a right click.
std::vector<InputEvent> given() {
    return {event(K::MouseMove, 10, 20),
            key(K::KeyDown, qms::host::keys::F1),
            key(K::KeyUp, qms::host::keys::F1),
            text("ab"),
            event(K::ButtonDown, 30, 40, Button::Right),
            event(K::ButtonUp, 30, 40, Button::Right)};
}

// What a host is given, as the loop should see it.
struct Maker {
    std::string skip;  // why the host cannot run here
    std::vector<InputEvent> expected() const { return given(); }
};

struct HeadlessHost : Maker {
    static constexpr bool kVirtualClock = true;
    std::unique_ptr<Host> make() {
        qms::host::HeadlessSettings settings;
        qms::host::ScriptError error;
        auto script = qms::host::parseScript(
            "wait " + std::to_string(kWaitMs) + "\nmove 10 20\nkey F1\ntype ab\nclick 30 40 right\n", error);
        EXPECT_TRUE(script) << error.message;
        if (script) settings.script = *script;
        settings.startTicks = 5000;
        return std::make_unique<qms::host::HeadlessHost>(settings);
    }
};

struct NullHost : Maker {
    static constexpr bool kVirtualClock = true;
    std::unique_ptr<Host> make() {
        auto h = std::make_unique<qms::host::NullHost>();
        h->now = 5000;
        h->input.push_back(qms::host::Fed::pause(kWaitMs));
        for (const InputEvent& e : given()) h->input.push_back(e);
        return h;
    }
};

// The real host on the dummy video driver; SDL's timer thread sends the
// display's events once the wait is over.
struct SdlHost : Maker {
    static constexpr bool kVirtualClock = false;
    std::unique_ptr<Host> make() {
        std::string error;
        auto h = qms::host::SdlHost::createOn("dummy", error);
        EXPECT_TRUE(h) << error;
        if (!h) return nullptr;
        EXPECT_TRUE(h->start(qms::host::Mode::Configure));
        EXPECT_EQ(SDL_InitSubSystem(SDL_INIT_TIMER), 0) << SDL_GetError();
        timer = SDL_AddTimer(kWaitMs, send, nullptr);
        return h;
    }
    ~SdlHost() {
        if (timer) SDL_RemoveTimer(timer);
        SDL_Quit();
    }
    static Uint32 send(Uint32, void*) {
        SDL_Event ev{};
        ev.type = SDL_MOUSEMOTION;
        ev.motion.x = 10;
        ev.motion.y = 20;
        SDL_PushEvent(&ev);
        for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
            ev = SDL_Event{};
            ev.type = type;
            ev.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
            ev.key.keysym.sym = SDLK_F1;
            ev.key.keysym.scancode = SDL_SCANCODE_F1;
            SDL_PushEvent(&ev);
        }
        ev = SDL_Event{};
        ev.type = SDL_TEXTINPUT;
        SDL_strlcpy(ev.text.text, "ab", sizeof ev.text.text);
        SDL_PushEvent(&ev);
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            ev = SDL_Event{};
            ev.type = type;
            ev.button.button = SDL_BUTTON_RIGHT;
            ev.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            ev.button.clicks = 1;
            ev.button.x = 30;
            ev.button.y = 40;
            SDL_PushEvent(&ev);
        }
        return 0;  // once
    }
    SDL_TimerID timer = 0;
};

// The layer-shell host on the compositor of WAYLAND_DISPLAY, in saver mode;
// the input comes from the tests' keyboard and pointer tool (QMS_WLINPUT),
// fed once the wait is over. The keyboard types each letter with its key,
// and the pointer moves to the place of the click first.
struct WaylandHost : Maker {
    static constexpr bool kVirtualClock = false;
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
        pid = fork();
        if (pid == 0) {
            dup2(fds[0], 0);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            execl(tool, tool, nullptr);
            _exit(127);
        }
        close(fds[0]);
        feeder = std::thread([fd = fds[1]] {
            std::this_thread::sleep_for(std::chrono::milliseconds(kWaitMs));
            const char commands[] = "move 10 20 1440 600\nkey F1\ntype ab\nmove 30 40 1440 600\nclick right\n";
            ssize_t n = write(fd, commands, sizeof commands - 1);
            (void)n;
            close(fd);
        });
        return h;
    }
    std::vector<InputEvent> expected() const {
        using qms::host::keys::F1;
        return {event(K::MouseMove, 10, 20),
                key(K::KeyDown, F1),
                key(K::KeyUp, F1),
                key(K::KeyDown, 'A'),
                text("a"),
                key(K::KeyUp, 'A'),
                key(K::KeyDown, 'B'),
                text("b"),
                key(K::KeyUp, 'B'),
                event(K::MouseMove, 30, 40),
                event(K::ButtonDown, 30, 40, Button::Right),
                event(K::ButtonUp, 30, 40, Button::Right)};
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
    std::vector<InputEvent> takeAll() {
        std::vector<InputEvent> got;
        uint32_t start = host->ticks();
        const size_t want = maker.expected().size();
        while (got.size() < want && host->ticks() - start < 20 * kWaitMs) {
            for (auto e = host->waitEvent(host->ticks() + 50); e; e = host->pollEvent()) {
                if (e->kind == K::ScriptEnd) return got;
                got.push_back(*e);
            }
        }
        return got;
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

// A deadline that has come already (a timer is due) is no wait: the host
// answers at once, and nothing of the input to come is run or skipped.
TYPED_TEST(HostContract, APassedDeadlineReturnsAtOnce) {
    uint32_t start = this->host->ticks();
    for (uint32_t back : {0u, 1u, 100000u}) {
        SCOPED_TRACE("deadline " + std::to_string(back) + " ms ago");
        auto e = this->host->waitEvent(start - back);
        EXPECT_FALSE(e) << "an event of kind " << int(e->kind);
        if (TypeParam::kVirtualClock)
            EXPECT_EQ(this->host->ticks(), start);
        else
            EXPECT_LT(this->host->ticks() - start, kWaitMs);
    }
    EXPECT_EQ(this->takeAll().size(), this->maker.expected().size());
}

// The clock runs forward only, whatever the deadlines asked for.
TYPED_TEST(HostContract, TicksNeverGoBack) {
    uint32_t last = this->host->ticks();
    size_t events = 0;
    for (int i = 0; i < 60 && events < this->maker.expected().size(); ++i) {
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
        if (want[i].kind != K::KeyDown && want[i].kind != K::KeyUp && want[i].kind != K::Text) {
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

// The layer-shell host takes nothing of SDL but the sound: SDL's video and
// its event queue (and so SDL's own keyboard code) never start, a movie's
// sound playing or not.
TEST(WaylandHost, TakesNoInputThroughSdl) {
    if (!getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "no Wayland compositor";
    std::string error;
    auto h = qms::host::WaylandHost::create(error);
    if (!h) GTEST_SKIP() << error;
    ASSERT_TRUE(h->start(qms::host::Mode::Saver));
    bool sound = h->audio().open(22050, 2);
    h->present();
    h->waitEvent(h->ticks() + 100);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0u) << (sound ? "with sound" : "silent");
}

}  // namespace
