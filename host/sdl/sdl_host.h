// The real machine through SDL2: the display, keyboard, mouse and sound.
#pragma once
#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "host/host.h"

namespace qms::host {

class SdlAudio : public AudioOut {
public:
    ~SdlAudio() override { close(); }  // the device itself goes with the process
    bool open(int rate, int channels) override;
    void queue(const int16_t* samples, size_t count) override;
    size_t queuedSamples() const override;
    void clear() override;
    void close() override;

private:
    void release();  // closes the device for good

    SDL_AudioDeviceID device_ = 0;
    int rate_ = 0;
    int channels_ = 0;
    bool failed_ = false;
};

class SdlHost : public Host {
public:
    // Starts SDL's video; false with a reason when there is no display.
    static std::unique_ptr<SdlHost> create(std::string& error);
    ~SdlHost() override;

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
    bool textInputOn() const override;
    void setTextInput(bool on) override;
    AudioOut& audio() override { return audio_; }
    bool openDocument(const std::string& path) override;

private:
    SdlHost() = default;
    std::optional<InputEvent> translate(const SDL_Event& ev);
    void keepInput();

    Framebuffer fb_;
    SDL_Window* window_ = nullptr;
    std::vector<SDL_Window*> blackouts_;  // the other displays, covered black
    Mode mode_ = Mode::Configure;
    uint32_t startTicks_ = 0;
    int cx_ = 0, cy_ = 0;
    bool presented_ = false;
    // Saver mode on its own window: the keyboard and mouse are taken back
    // whenever they are lost.
    bool holdsInput_ = false;
    bool reclaiming_ = false;
    uint32_t lastReclaim_ = 0;
    // The input method: composition of Japanese text on or off. Text input
    // itself stays on, so the layout's characters always arrive.
    bool ime_ = false;
    // The last key pressed, to tell Alt+key (a menu character) from AltGr text.
    SDL_Keycode lastKey_ = SDLK_UNKNOWN;
    Uint16 lastKeyMod_ = 0;
    SdlAudio audio_;
};

}  // namespace qms::host
