// SPDX-License-Identifier: GPL-3.0-or-later
// Decoding and drawing cost of the movie engine, per codec of the demo disc.
//
// Each iteration plays the same 320x240 movie three times, side by side:
// decoding only, decoding and drawing it doubled into a 640x480 box (the
// saver's double-size placement, drawn by pixel repetition), and decoding
// and drawing it into a 600x450 box (filtered scaling). The counters give the
// CPU time per frame of each pass and the two drawing passes as ratios of
// the decode-only pass.
//
//   decode_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <time.h>

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>

#include "host/framebuffer.h"
#include "movies/demo_encoder.h"
#include "movies/engine.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace qms::movies;

double cpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

struct Movies {
    qms::test::TempDir dir{"qms-bench"};
    std::map<demo::Video, std::string> paths;

    Movies() {
        // Cinepak encodes slowly: fewer frames of it.
        const std::pair<demo::Video, int> codecs[] = {{demo::Video::Cinepak, 12},
                                                      {demo::Video::AppleVideo, 48},
                                                      {demo::Video::Animation, 48},
                                                      {demo::Video::Graphics, 48}};
        for (auto [codec, frames] : codecs) {
            demo::MoviePlan plan{codec, 320, 240, frames, 50, demo::Sound::None, 0, 0, -1, 1, true};
            std::string path = (dir.path() / (std::to_string(int(codec)) + ".mov")).string();
            std::string error;
            if (!demo::writeMovie(path, plan, error)) throw std::runtime_error(error);
            paths[codec] = path;
        }
    }
};

const Movies& movies() {
    static const Movies m;
    return m;
}

// Plays the whole movie frame by frame; returns the CPU seconds spent
// decoding (and drawing into `box` when given) and the frames shown.
double playThrough(const std::string& path, qms::host::Framebuffer& fb, const Box* box, int& frames) {
    OpenResult r = OpenResult::Ok;
    auto p = Player::open(path, r);
    if (!p) throw std::runtime_error(std::string("cannot open ") + path);
    p->start(0);
    frames = 0;
    double t0 = cpuSeconds();
    uint32_t now = 0;
    for (int guard = 0; guard < 100000; ++guard) {
        p->advance(now);
        if (box) p->draw(fb, *box);
        benchmark::DoNotOptimize(fb.pixels.data());
        ++frames;
        std::optional<uint32_t> next = p->nextFrameDue();
        if (!next) break;
        now = *next;
    }
    return cpuSeconds() - t0;
}

void BM_DecodeAndDraw(benchmark::State& state, demo::Video codec) {
    const std::string& path = movies().paths.at(codec);
    qms::host::Framebuffer fb(640, 480);
    const Box doubled{0, 0, 640, 480};
    const Box scaled{20, 15, 620, 465};
    double decode = 0, twice = 0, scale = 0;
    int frames = 0;
    for (auto _ : state) {
        decode += playThrough(path, fb, nullptr, frames);
        twice += playThrough(path, fb, &doubled, frames);
        scale += playThrough(path, fb, &scaled, frames);
    }
    double n = double(state.iterations()) * frames;
    state.counters["frames"] = frames;
    state.counters["decode_ms"] = decode / n * 1e3;
    state.counters["double_ms"] = twice / n * 1e3;
    state.counters["scale_ms"] = scale / n * 1e3;
    state.counters["double/decode"] = twice / decode;
    state.counters["scale/decode"] = scale / decode;
}

BENCHMARK_CAPTURE(BM_DecodeAndDraw, cinepak, demo::Video::Cinepak)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeAndDraw, apple_video, demo::Video::AppleVideo)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeAndDraw, animation, demo::Video::Animation)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeAndDraw, graphics, demo::Video::Graphics)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
