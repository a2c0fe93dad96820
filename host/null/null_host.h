// SPDX-License-Identifier: GPL-3.0-or-later
// The host with nothing behind it, for tests and fuzz targets: a screen in
// memory, a clock its owner moves, input its owner queues (with waits of the
// clock between), and sound that a memory device keeps or drops. Its state is
// open: the owner sets up the machine and reads what the program did to it.
#pragma once
#include <string>
#include <vector>

#include "host/feed.h"
#include "host/host.h"

namespace qms::host {

// A sound device in memory: it plays what is queued at its rate by the
// host's clock (`clock`, when set), as a device does, so that what it holds
// is what is queued and not yet played. It keeps the samples, or, with
// `keep` off (a long fuzz run), only counts them.
class MemoryAudio : public AudioOut {
public:
    bool open(int rate, int channels) override;
    void queue(const int16_t* samples, size_t count) override;
    size_t queuedSamples() const override;
    void clear() override;
    void close() override { opened = false; }

    bool available = true;  // false: the device cannot be opened
    bool keep = true;
    bool opened = false;
    int rate = 0;
    int channels = 0;
    std::vector<int16_t> samples;  // what was queued since the last clear, when kept
    const uint32_t* clock = nullptr;

private:
    size_t held() const { return keep ? samples.size() : dropped_; }
    void play() const;
    size_t dropped_ = 0;         // samples queued and not kept
    mutable size_t played_ = 0;  // samples
    mutable uint32_t playedTo_ = 0;
    mutable uint64_t remainder_ = 0;  // of the clock's milliseconds times the rate
};

class NullHost : public Host {
public:
    explicit NullHost(int width = 640, int height = 480);
    NullHost(const NullHost&) = delete;
    NullHost& operator=(const NullHost&) = delete;

    bool start(Mode mode) override;
    int screenWidth() const override { return fb.width; }
    int screenHeight() const override { return fb.height; }
    Framebuffer& framebuffer() override { return fb; }
    void present() override { ++presents; }
    uint32_t ticks() override { return now; }
    std::tm localTime() override { return local; }
    // The queued input in order, the clock running through its waits. Once
    // it has run out the clock runs on to the deadline; with no deadline the
    // input has ended (ScriptEnd), as a script's end does.
    std::optional<InputEvent> waitEvent(std::optional<uint32_t> deadline) override;
    // With `bursts` what is queued before the next wait, one event a call;
    // without, input comes only once the program is idle (waitEvent).
    std::optional<InputEvent> pollEvent() override;
    // A wake comes before anything fed, with the next call of either.
    void wake() override { woken.raise(); }
    void cursorPos(int& x, int& y) const override {
        x = cx;
        y = cy;
    }
    void setCursorPos(int x, int y) override {
        cx = x;
        cy = y;
    }
    void showCursor(bool visible) override { cursorVisible = visible; }
    bool grabInput(bool on) override {
        grabbed = on;
        return !on || grabWorks;
    }
    bool textInputOn() const override { return ime; }
    void setTextInput(bool on) override { ime = on; }
    AudioOut& audio() override { return sound; }
    bool penLoaded() const override { return pen; }
    bool helpFails() const override { return helpFail; }
    std::optional<uint32_t> waveOutStart() const override { return waveStart; }
    std::string movieFault() const override { return fault; }
    void arrange(const std::vector<TopLevel>& windows) override { arranged = windows; }

    Framebuffer fb;
    uint32_t now = 0;
    std::tm local{};  // 2026-12-20 12:00 unless set
    Feed input;
    WakeFlag woken;
    bool bursts = true;
    int cx = 0, cy = 0;  // the centre of the screen at the start
    bool cursorVisible = true;
    bool grabbed = false;
    bool grabWorks = true;  // false: another program holds the keyboard and mouse
    bool ime = false;
    bool pen = false;
    bool helpFail = false;
    std::optional<uint32_t> waveStart = 0xFFFFFFFFu;
    std::string fault;
    std::vector<TopLevel> arranged;  // the top-level windows last told
    int presents = 0;
    bool started = false;
    bool startWorks = true;  // false: the screen cannot be shown
    Mode mode = Mode::Saver;
    MemoryAudio sound;

protected:
    // The queued input ran out while the program waits: an owner that makes
    // input as it goes queues more here and answers true.
    virtual bool inputRanOut() { return false; }

private:
    std::optional<InputEvent> take();
};

}  // namespace qms::host
