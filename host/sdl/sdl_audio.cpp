// SPDX-License-Identifier: GPL-3.0-or-later
// Sound through SDL.
#include "host/sdl/sdl_host.h"

#include <string>

#include "host/sdl/quietly.h"

namespace qms::host {

bool SdlAudio::open(int rate, int channels) {
    close();
    if (device_ && rate == rate_ && channels == channels_) {
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }
    release(true);
    if (failed_) return false;
    SDL_AudioSpec want{}, have{};
    want.freq = rate;
    want.format = AUDIO_S16SYS;
    want.channels = Uint8(channels);
    // A device buffer of about 12 ms at any rate: closing the device waits
    // out the buffers under way, and a daemon's SIGTERM leaves the saver 100 ms.
    want.samples = 128;
    while (want.samples < 4096 && want.samples * 2 <= rate / 80) want.samples = Uint16(want.samples * 2);
    device_ = quietly([&]() -> SDL_AudioDeviceID {
        auto tryDriver = [&](const char* name) -> SDL_AudioDeviceID {
            if (SDL_AudioInit(name) != 0) return 0;
            SDL_AudioDeviceID d = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
            if (!d) SDL_AudioQuit();
            return d;
        };
        // A driver the user named is the only one tried; otherwise each real
        // one in SDL's order (a driver may start but have no device behind it).
        if (const char* named = SDL_getenv("SDL_AUDIODRIVER"); named && *named) return tryDriver(named);
        for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) {
            std::string name = SDL_GetAudioDriver(i);
            if (name == "disk" || name == "dummy") continue;
            if (SDL_AudioDeviceID d = tryDriver(name.c_str())) return d;
        }
        return 0;
    });
    if (!device_) {
        // No sound card: the saver runs silently, and every driver tried has
        // been shut down again (SDL_AudioQuit above), so that no hot-plug
        // thread of theirs is left running.
        failed_ = true;
        return false;
    }
    rate_ = rate;
    channels_ = channels;
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SdlAudio::queue(const int16_t* samples, size_t count) {
    if (device_) SDL_QueueAudio(device_, samples, Uint32(count * sizeof(int16_t)));
}

size_t SdlAudio::queuedSamples() const { return device_ ? SDL_GetQueuedAudioSize(device_) / sizeof(int16_t) : 0; }

void SdlAudio::clear() {
    if (device_) SDL_ClearQueuedAudio(device_);
}

// The sound stops at once, but the device stays open, paused, for the next
// open of the same format: closing it waits for SDL's sound thread to play
// out its period and two more, about 35 ms, which would hold every movie
// that ends. The host closes it once, as it goes.
void SdlAudio::close() {
    if (device_) {
        SDL_PauseAudioDevice(device_, 1);
        SDL_ClearQueuedAudio(device_);
    }
}

void SdlAudio::release(bool quitDriver) {
    if (device_) {
        SDL_CloseAudioDevice(device_);
        if (quitDriver) SDL_AudioQuit();
    }
    device_ = 0;
}

}  // namespace qms::host
