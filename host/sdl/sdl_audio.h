// SPDX-License-Identifier: GPL-3.0-or-later
// Sound through SDL: the host's audio output.
#pragma once
#include <SDL.h>

#include "host/host.h"

namespace qms::host {

class SdlAudio : public AudioOut {
public:
    ~SdlAudio() override { close(); }
    bool open(int rate, int channels) override;
    void queue(const int16_t* samples, size_t count) override;
    size_t queuedSamples() const override;
    void clear() override;
    void close() override;
    // Closes the device for good; with `quitDriver` the sound driver too
    // (which may wait for a hot-plug thread of its own).
    void release(bool quitDriver);

private:
    SDL_AudioDeviceID device_ = 0;
    int rate_ = 0;
    int channels_ = 0;
    bool failed_ = false;
};

}  // namespace qms::host
