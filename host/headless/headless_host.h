// SPDX-License-Identifier: GPL-3.0-or-later
// The host without a display: a virtual clock, input from a script, the
// screen in memory and snapshots as PNG. The same script and environment
// always give the same trace and the same pixels.
#pragma once
#include <vector>

#include "host/feed.h"
#include "host/headless/script.h"
#include "host/host.h"

namespace qms::host {

struct HeadlessSettings {
    int width = 640;
    int height = 480;
    std::tm localStart{};
    uint32_t startTicks = 0;  // the tick count at the start
    std::optional<uint32_t> waveOut = 0xFFFFFFFFu;
    bool ime = false;
    bool pen = false;
    bool helpFails = false;
    std::string movieFault;
    std::vector<ScriptStep> script;
};

class SilentAudio : public AudioOut {
public:
    bool open(int, int) override { return false; }
    void queue(const int16_t*, size_t) override {}
    size_t queuedSamples() const override { return 0; }
    void clear() override {}
    void close() override {}
};

// The character that a key of the headless keyboard (a US layout) types:
// letters, digits and space; nothing for the other keys.
std::string usKeyText(int vk, bool shift);

class HeadlessHost : public Host {
public:
    explicit HeadlessHost(HeadlessSettings settings);

    bool start(Mode mode) override;
    int screenWidth() const override { return fb_.width; }
    int screenHeight() const override { return fb_.height; }
    Framebuffer& framebuffer() override { return fb_; }
    void present() override {}
    uint32_t ticks() override { return uint32_t(settings_.startTicks + elapsed_); }
    std::tm localTime() override;
    std::optional<InputEvent> waitEvent(std::optional<uint32_t> deadline) override;
    std::optional<InputEvent> pollEvent() override;
    void wake() override { woken_.raise(); }
    void cursorPos(int& x, int& y) const override;
    void setCursorPos(int x, int y) override;
    void showCursor(bool) override {}
    bool grabInput(bool) override { return true; }
    bool textInputOn() const override { return ime_; }
    void setTextInput(bool on) override { ime_ = on; }
    AudioOut& audio() override { return audio_; }
    bool penLoaded() const override { return settings_.pen; }
    bool helpFails() const override { return settings_.helpFails; }
    std::optional<uint32_t> waveOutStart() const override { return settings_.waveOut; }
    std::string movieFault() const override { return settings_.movieFault; }

private:
    // Runs the next script step: its input goes to the feed, its snapshot or
    // dump is made; an event that ends the run comes back.
    std::optional<InputEvent> runStep();
    std::optional<InputEvent> takePending();

    HeadlessSettings settings_;
    Framebuffer fb_;
    uint64_t elapsed_ = 0;  // virtual milliseconds since the start
    size_t next_ = 0;
    WakeFlag woken_;
    Feed pending_;  // what the steps run so far still have to give
    int cx_, cy_;
    bool ime_ = false;
    SilentAudio audio_;
};

}  // namespace qms::host
