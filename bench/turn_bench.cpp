// SPDX-License-Identifier: GPL-3.0-or-later
// What turning a phone's movie upright costs: 1280x720 4:2:0 frames drawn
// into the box a turned one gets (270x480 in the 640x480 stage, 608x1080 on
// a 1920x1080 screen: the frame scaled to the box turned back, then turned
// by 90 degrees), against the same frames drawn upright into the box turned
// back. The difference is the turning pass over the box's pixels; counters
// per frame, in CPU time.
//
//   turn_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <time.h>

#include <string>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

#include "movies/blit.h"
#include "movies/orientation.h"
#include "movies/av_handles.h"

namespace {

using namespace qms::movies;

constexpr int kFrames = 40;

double now() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// kFrames of 1280x720 4:2:0 frames with a moving picture in them, made
// here so that no movie file is needed: a gradient that shifts each frame.
std::vector<av::Frame> frames() {
    std::vector<av::Frame> out;
    for (int n = 0; n < kFrames; ++n) {
        av::Frame f = av::makeFrame();
        f->format = AV_PIX_FMT_YUV420P;
        f->width = 1280;
        f->height = 720;
        if (av_frame_get_buffer(f.get(), 0) < 0) return {};
        for (int y = 0; y < 720; ++y)
            for (int x = 0; x < 1280; ++x) f->data[0][y * f->linesize[0] + x] = uint8_t(x + y + 3 * n);
        for (int p = 1; p < 3; ++p)
            for (int y = 0; y < 360; ++y)
                for (int x = 0; x < 640; ++x) f->data[p][y * f->linesize[p] + x] = uint8_t(p * 60 + x - y + n);
        out.push_back(std::move(f));
    }
    return out;
}

void BM_Turn(benchmark::State& state, int w, int h) {
    std::vector<av::Frame> fs = frames();
    if (fs.empty()) {
        state.SkipWithError("no memory for the frames");
        return;
    }
    Blitter upright, turnedBlitter;
    TurnedBlitter turner;
    std::vector<uint32_t> a(size_t(w) * h + 64), b(size_t(w) * h + 64);
    const Picture wide{a.data(), h, w, h}, tall{b.data(), w, h, w};
    const Orientation quarterTurn{true, false, true};
    double tUpright = 0, tTurned = 0;
    for (auto _ : state) {
        bool uprightFirst = true;
        for (const av::Frame& f : fs) {
            auto drawUpright = [&] {
                double t0 = now();
                upright.draw(*f, wide, Box{0, 0, h, w});
                tUpright += now() - t0;
            };
            auto drawTurned = [&] {
                double t0 = now();
                turner.draw(turnedBlitter, *f, quarterTurn, tall, Box{0, 0, w, h});
                tTurned += now() - t0;
            };
            if (uprightFirst)
                drawUpright(), drawTurned();
            else
                drawTurned(), drawUpright();
            uprightFirst = !uprightFirst;
        }
        benchmark::DoNotOptimize(a.data());
        benchmark::DoNotOptimize(b.data());
    }
    double n = double(state.iterations()) * double(fs.size());
    state.counters["upright_ms"] = tUpright / n * 1e3;
    state.counters["turned_ms"] = tTurned / n * 1e3;
    state.counters["turn_ms"] = (tTurned - tUpright) / n * 1e3;
    state.counters["turned/upright"] = tTurned / std::max(tUpright, 1e-9);
}

}  // namespace

BENCHMARK_CAPTURE(BM_Turn, stage_270x480, 270, 480)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Turn, screen_608x1080, 608, 1080)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
