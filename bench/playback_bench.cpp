// SPDX-License-Identifier: GPL-3.0-or-later
// Plays one movie through the movie engine against the real clock, as the
// controller does (take the frame due, draw it double size into a box of a
// 1920x1080 screen, sleep until the next one is due), and reports what a
// viewer would see: frames shown, frames missed and the longest time one
// frame stayed on screen. Run by bench/playback_bench.sh beside busy loops
// on the same CPU.
//   playback_bench MOVIE
#include <chrono>
#include <cstdio>
#include <thread>

#include "movies/engine.h"

using namespace qms::movies;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s MOVIE\n", argv[0]);
        return 2;
    }
    OpenResult why = OpenResult::Ok;
    auto p = Player::open(argv[1], why);
    if (!p) {
        std::fprintf(stderr, "%s: %s\n", argv[1], describe(why));
        return 1;
    }
    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    auto ms = [&] {
        return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count());
    };
    p->dropSound();
    p->setClock(ms);
    p->preroll();
    p->start(ms());
    qms::host::Framebuffer fb(1920, 1080);
    const Box box{640, 300, 640 + 640, 300 + 480};
    uint64_t serial = 0;
    int shown = 0;
    uint32_t lastChange = 0, longest = 0;
    uint32_t limit =
        uint32_t(uint64_t(p->info().duration) * 1000 / std::max<uint32_t>(p->info().timeScale, 1)) + 10000;
    while (ms() < limit) {
        uint32_t now = ms();
        p->advance(now);
        if (p->frameSerial() != serial) {
            serial = p->frameSerial();
            p->draw(fb, box);
            uint32_t at = ms();
            if (shown++) longest = std::max(longest, at - lastChange);
            lastChange = at;
        }
        if (p->finished(ms())) break;
        std::optional<uint32_t> due = p->nextFrameDue();
        uint32_t after = ms();
        if (due && int32_t(*due - after) > 0) std::this_thread::sleep_for(std::chrono::milliseconds(*due - after));
    }
    QueueStats s = p->queueStats();
    std::printf("shown %d longest_hold_ms %u decoded %llu skipped %llu dropped %llu ended_ms %u\n", shown, longest,
                static_cast<unsigned long long>(s.decoded), static_cast<unsigned long long>(s.skipped),
                static_cast<unsigned long long>(s.dropped), ms());
    return 0;
}
