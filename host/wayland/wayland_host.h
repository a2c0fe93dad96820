// SPDX-License-Identifier: GPL-3.0-or-later
// The saver's screen on a Wayland compositor that offers layers
// (zwlr_layer_shell_v1): one overlay surface on each output, taking the
// keyboard, the saver's screen on the first output and black on the others.
// The framebuffer is drawn into shared-memory buffers, two per surface, as
// the compositor asks for frames; keys come through xkbcommon; SDL plays the
// sound and nothing else. Saver mode only: the dialogs of configure mode
// are the SDL host's.
//
// The surfaces' role (a layer surface) is made in one place, so that a lock
// surface could take its place.
#pragma once
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "host/feed.h"
#include "host/host.h"
#include "host/sdl/sdl_audio.h"

namespace qms::host {

class WaylandHost : public Host {
public:
    // Connects to the compositor; null with the reason when there is none,
    // or it offers no layers.
    static std::unique_ptr<WaylandHost> create(std::string& error);
    ~WaylandHost() override;

    bool start(Mode mode) override;
    int screenWidth() const override { return fb_.width; }
    int screenHeight() const override { return fb_.height; }
    Framebuffer& framebuffer() override { return fb_; }
    void present() override;
    void presentArea(int left, int top, int right, int bottom) override;
    uint32_t ticks() override;
    std::tm localTime() override;
    std::optional<InputEvent> waitEvent(std::optional<uint32_t> deadline) override;
    std::optional<InputEvent> pollEvent() override;
    void cursorPos(int& x, int& y) const override;
    void setCursorPos(int x, int y) override;
    void showCursor(bool visible) override;
    bool grabInput(bool on) override;
    bool textInputOn() const override { return ime_; }
    void setTextInput(bool on) override { ime_ = on; }
    AudioOut& audio() override { return audio_; }
    void wake() override;

    struct State;  // the compositor's objects and ours on it

private:
    WaylandHost();
    // Reads what the compositor has sent, waiting up to `timeoutMs` (-1: no
    // limit) or until a wake-up or a shutdown signal; false when the
    // connection is lost.
    bool dispatch(int timeoutMs);
    std::optional<InputEvent> next();

    Framebuffer fb_;
    std::unique_ptr<State> state_;
    bool presented_ = false;
    bool ime_ = false;
    SdlAudio audio_;
    WakeFlag woken_;
    int wakeFd_ = -1;  // readable once wake() was called: ends the wait
};

}  // namespace qms::host
