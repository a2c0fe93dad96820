// SPDX-License-Identifier: GPL-3.0-or-later
// The blitter's cost and quality against FFmpeg's own bilinear scale into the
// same box, frame by frame, on the benchmark movies (bench/codec_bench.sh
// makes them in BUILD/bench-movies; BENCH_MOVIES names another folder).
//
// Each iteration draws the movie's first frames into a 640x480 box (the
// double-size placement) twice, interleaved frame by frame: by the blitter
// into a 640x480 picture, and by sws_scale with SWS_BILINEAR into BGR0, the
// work of `ffmpeg -vf scale=640:480:flags=bilinear,format=bgr0`, taking
// turns at going first. Counters:
// the time of each per frame, their ratio, and the PSNR of each against a
// reference scale (Lanczos, full chroma, accurate rounding).
//
//   scale_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "movies/av_handles.h"
#include "movies/blit.h"

namespace {

using namespace qms::movies;

constexpr int kBoxW = 640, kBoxH = 480;
constexpr int kFrames = 40;

double now() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

std::filesystem::path moviesDir() {
    if (const char* dir = std::getenv("BENCH_MOVIES")) return dir;
    char self[PATH_MAX] = {};
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    return std::filesystem::path(n > 0 ? std::string(self, size_t(n)) : ".").parent_path().parent_path() /
           "bench-movies";
}

// The first kFrames frames of the movie's video, decoded.
std::vector<av::Frame> decode(const std::string& path) {
    std::vector<av::Frame> frames;
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) return frames;
    av::Input in(raw);
    if (avformat_find_stream_info(in.get(), nullptr) < 0) return frames;
    int index = av_find_best_stream(in.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0) return frames;
    const AVCodecParameters* par = in->streams[index]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    av::Codec dec(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(dec.get(), par);
    dec->thread_count = 1;
    if (avcodec_open2(dec.get(), codec, nullptr) < 0) return frames;
    av::Packet pkt = av::makePacket();
    auto receive = [&] {
        for (;;) {
            av::Frame f = av::makeFrame();
            if (avcodec_receive_frame(dec.get(), f.get()) < 0) return;
            frames.push_back(std::move(f));
        }
    };
    while (frames.size() < size_t(kFrames) && av_read_frame(in.get(), pkt.get()) >= 0) {
        if (pkt->stream_index == index && avcodec_send_packet(dec.get(), pkt.get()) >= 0) receive();
        av_packet_unref(pkt.get());
    }
    avcodec_send_packet(dec.get(), nullptr);
    receive();
    if (frames.size() > size_t(kFrames)) frames.resize(size_t(kFrames));
    return frames;
}

struct Image {
    std::vector<uint32_t> pixels = std::vector<uint32_t>(size_t(kBoxW) * kBoxH + 64);
    Picture picture() { return Picture{pixels.data(), kBoxW, kBoxH, kBoxW}; }
};

// Scales `f` into `out` with FFmpeg's scaler and the given flags, with the
// matrix and range the frame says, as FFmpeg's scale filter takes them.
bool swsInto(av::Sws& sws, const AVFrame& f, int flags, AVPixelFormat format, Image& out) {
    sws.reset(sws_getCachedContext(sws.release(), f.width, f.height, AVPixelFormat(f.format), kBoxW, kBoxH, format,
                                   flags, nullptr, nullptr, nullptr));
    if (!sws) return false;
    int* inverse = nullptr;
    int* table = nullptr;
    int srcRange = 0, dstRange = 0, brightness = 0, contrast = 0, saturation = 0;
    sws_getColorspaceDetails(sws.get(), &inverse, &srcRange, &table, &dstRange, &brightness, &contrast, &saturation);
    sws_setColorspaceDetails(sws.get(), sws_getCoefficients(f.colorspace),
                             srcRange || f.color_range == AVCOL_RANGE_JPEG, table, dstRange, brightness, contrast,
                             saturation);
    uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(out.pixels.data()), nullptr, nullptr, nullptr};
    int strides[4] = {kBoxW * 4, 0, 0, 0};
    return sws_scale(sws.get(), f.data, f.linesize, 0, f.height, planes, strides) > 0;
}

// Sum of squared differences of the colour bytes.
double squaredError(const Image& a, const Image& b) {
    double sum = 0;
    for (size_t i = 0; i < size_t(kBoxW) * kBoxH; ++i)
        for (int shift = 0; shift < 24; shift += 8) {
            double d = double((a.pixels[i] >> shift) & 0xFF) - double((b.pixels[i] >> shift) & 0xFF);
            sum += d * d;
        }
    return sum;
}

double psnr(double squared, size_t frames) {
    double mse = squared / (double(frames) * kBoxW * kBoxH * 3);
    return mse <= 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

void BM_Scale(benchmark::State& state, const char* name) {
    std::string path = (moviesDir() / name).string();
    std::vector<av::Frame> frames = decode(path);
    if (frames.empty()) {
        state.SkipWithError(("no frames in " + path + " (run bench/codec_bench.sh first)").c_str());
        return;
    }
    av::quietLogging();
    Blitter blitter;
    av::Sws ffmpeg, reference;
    Image ours, theirs, best;
    const Box box{0, 0, kBoxW, kBoxH};
    double tOurs = 0, tTheirs = 0, errOurs = 0, errTheirs = 0;
    bool measured = false;
    for (auto _ : state) {
        bool oursFirst = true;
        for (const av::Frame& f : frames) {
            // Whoever goes second finds the frame in the cache: take turns.
            auto drawOurs = [&] {
                double t0 = now();
                blitter.draw(*f, ours.picture(), box);
                tOurs += now() - t0;
            };
            auto drawTheirs = [&] {
                double t0 = now();
                swsInto(ffmpeg, *f, SWS_BILINEAR, AV_PIX_FMT_BGR0, theirs);
                tTheirs += now() - t0;
            };
            if (oursFirst)
                drawOurs(), drawTheirs();
            else
                drawTheirs(), drawOurs();
            oursFirst = !oursFirst;
            if (!measured) {
                swsInto(reference, *f, SWS_LANCZOS | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP | SWS_ACCURATE_RND,
                        AV_PIX_FMT_BGRA, best);
                errOurs += squaredError(ours, best);
                errTheirs += squaredError(theirs, best);
            }
        }
        measured = true;
        benchmark::DoNotOptimize(ours.pixels.data());
        benchmark::DoNotOptimize(theirs.pixels.data());
    }
    double n = double(state.iterations()) * double(frames.size());
    state.counters["saver_ms"] = tOurs / n * 1e3;
    state.counters["ffmpeg_ms"] = tTheirs / n * 1e3;
    state.counters["saver/ffmpeg"] = tOurs / std::max(tTheirs, 1e-9);
    state.counters["saver_dB"] = psnr(errOurs, frames.size());
    state.counters["ffmpeg_dB"] = psnr(errTheirs, frames.size());
}

BENCHMARK_CAPTURE(BM_Scale, cinepak_640x480, "cinepak-640x480.mov")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Scale, rpza_640x480, "rpza-640x480.mov")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Scale, qtrle_640x480, "qtrle-640x480.mov")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Scale, qtrle_320x240, "qtrle-320x240.mov")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Scale, smc_640x480, "smc-640x480.mov")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Scale, jpeg_256x256, "jpeg-256x256.mov")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Scale, mjpa_640x480, "mjpa-640x480.mov")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Scale, svq1_636x356, "svq1-636x356.mov")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Scale, h264_568x320, "h264-568x320.mov")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Scale, h264_1280x720, "h264-1280x720.mov")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
