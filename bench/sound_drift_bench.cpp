// SPDX-License-Identifier: GPL-3.0-or-later
// Drift between sound and picture: plays a movie's sound through the real
// host's audio device (SDL_AUDIODRIVER=dummy where there is no card) against
// the steady clock, topping it up every 100 ms as the controller does, and
// follows which sample the device is playing (by what it still holds, which
// changes a device block at a time). Reports the largest distance of that
// sample from the picture's position, averaged over each second and at any
// one moment, and the last.
//   sound_drift_bench MOVIE [open-loop]
// "open-loop" pushes by the clock alone, without asking the device what it
// still holds (the way sound was queued before it was closed-loop).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <thread>

#include "host/sdl/sdl_host.h"
#include "movies/engine.h"

using namespace qms;
using namespace qms::movies;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s MOVIE [open-loop]\n", argv[0]);
        return 2;
    }
    bool openLoop = argc > 2 && std::strcmp(argv[2], "open-loop") == 0;
    OpenResult why = OpenResult::Ok;
    auto p = Player::open(argv[1], why);
    if (!p || !p->info().hasSound) {
        std::fprintf(stderr, "%s: %s\n", argv[1], p ? "no sound" : describe(why));
        return 1;
    }
    const int rate = 44100, channels = 2;
    host::SdlAudio audio;
    if (!audio.open(rate, channels)) {
        std::fprintf(stderr, "no audio device (set SDL_AUDIODRIVER=dummy)\n");
        return 1;
    }
    p->setSoundOutput(rate, channels);
    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    auto ms = [&] {
        return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count());
    };
    p->start(0);
    struct Run {
        int64_t from;  // source frame, -1: silence
        uint64_t count;
    };
    std::deque<Run> held;
    uint64_t pushed = 0, consumed = 0;
    int64_t worst = 0, last = 0, worstMean = 0, sum = 0, count = 0;
    const uint32_t length = uint32_t(uint64_t(p->info().duration) * 1000 / p->info().timeScale);
    for (uint32_t next = 0; next < length - 1000; next += 100) {
        std::this_thread::sleep_until(t0 + std::chrono::milliseconds(next));
        uint32_t now = ms();
        uint64_t queued = audio.queuedSamples() / channels;
        uint64_t played = pushed - std::min(pushed, queued);
        for (uint64_t n = played - consumed; n > 0 && !held.empty();) {
            uint64_t k = std::min(n, held.front().count);
            if (held.front().from >= 0) held.front().from += int64_t(k);
            held.front().count -= k;
            n -= k;
            if (held.front().count == 0) held.pop_front();
        }
        consumed = played;
        if (now >= 1000 && !held.empty() && held.front().from >= 0) {
            last = held.front().from - int64_t(uint64_t(now) * rate / 1000);
            worst = std::max(worst, last < 0 ? -last : last);
            sum += last;
            if (++count == 10) {  // a second
                worstMean = std::max(worstMean, std::abs(sum / count));
                sum = count = 0;
            }
        }
        std::vector<int16_t> out;
        uint64_t before = p->soundPosition();
        if (openLoop)
            p->takeSound(now, 250, Gain{}, out);
        else
            p->takeSoundFor(now, size_t(queued), 250, Gain{}, out);
        uint64_t frames = out.size() / channels, source = std::min(frames, p->soundPosition() - before);
        if (frames > source) held.push_back(Run{-1, frames - source});
        if (source) held.push_back(Run{int64_t(p->soundPosition() - source), source});
        if (!out.empty()) audio.queue(out.data(), out.size());
        pushed += frames;
    }
    std::printf(
        "%s: %u s, largest drift over a second %.1f ms, largest at one moment %.1f ms, last %.1f ms "
        "(sound %s the picture)\n",
        openLoop ? "open loop" : "closed loop", length / 1000, worstMean * 1000.0 / rate, worst * 1000.0 / rate,
        last * 1000.0 / rate, last > 0 ? "ahead of" : "behind");
    return 0;
}
