// SPDX-License-Identifier: GPL-3.0-or-later
// The player's decoding thread: what its queue may hold, what a slow
// decoder costs the picture and the saver's loop, and sound kept in step
// with a device whose clock is not the tick count's.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <set>
#include <thread>

#include <sched.h>

#include "movie_fixtures.h"
#include "movies/av_handles.h"
#include "movies/engine.h"
#include "movies/toolbox.h"
#include "movies/toolbox_watch.h"
#include "support/test_host.h"
#include "win/win16.h"

using namespace qms;
using namespace qms::movies;
using qms::test::movieFixtures;

namespace {

// An MPEG-4 movie with B-frames (frames nothing refers to, which a late
// decoder can skip): `frames` frames of `units`/600 s, a bar moving across.
std::string writeWithBFrames(const std::string& path, int w, int h, int frames, int units) {
    AVFormatContext* raw = nullptr;
    if (avformat_alloc_output_context2(&raw, nullptr, "mov", path.c_str()) < 0) return "no muxer";
    av::Output out(raw);
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!codec) return "no MPEG-4 encoder";
    av::Codec enc(avcodec_alloc_context3(codec));
    enc->width = w;
    enc->height = h;
    enc->pix_fmt = AV_PIX_FMT_YUV420P;
    enc->time_base = AVRational{1, 600};
    enc->framerate = AVRational{600, units};
    enc->gop_size = 25;
    enc->max_b_frames = 1;
    enc->thread_count = 1;
    if (out->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(enc.get(), codec, nullptr) < 0) return "cannot open the encoder";
    AVStream* st = avformat_new_stream(out.get(), nullptr);
    st->time_base = AVRational{1, 600};
    avcodec_parameters_from_context(st->codecpar, enc.get());
    if (avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) return "cannot create " + path;
    AVDictionary* opts = nullptr;
    av_dict_set(&opts, "movie_timescale", "600", 0);
    av_dict_set(&opts, "video_track_timescale", "600", 0);
    int rc = avformat_write_header(out.get(), &opts);
    av_dict_free(&opts);
    if (rc < 0) return "cannot start the movie";
    av::Frame f = av::makeFrame();
    f->format = enc->pix_fmt;
    f->width = w;
    f->height = h;
    if (av_frame_get_buffer(f.get(), 0) < 0) return "out of memory";
    av::Packet pkt = av::makePacket();
    auto drain = [&]() {
        while (avcodec_receive_packet(enc.get(), pkt.get()) >= 0) {
            av_packet_rescale_ts(pkt.get(), enc->time_base, st->time_base);
            pkt->stream_index = st->index;
            av_interleaved_write_frame(out.get(), pkt.get());
        }
    };
    for (int n = 0; n < frames; ++n) {
        av_frame_make_writable(f.get());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                f->data[0][y * f->linesize[0] + x] =
                    uint8_t(std::abs(x - n * w / frames) < w / 16 ? 235 : 16 + (y & 63));
        for (int p = 1; p < 3; ++p)
            for (int y = 0; y < h / 2; ++y)
                std::fill_n(f->data[p] + y * f->linesize[p], w / 2, uint8_t(128 + 40 * p));
        f->pts = int64_t(n) * units;
        avcodec_send_frame(enc.get(), f.get());
        drain();
    }
    avcodec_send_frame(enc.get(), nullptr);
    drain();
    av_write_trailer(out.get());
    return "";
}

const std::string& bFrameMovie(int w, int h, int frames, int units) {
    static qms::test::TempDir dir;
    static std::map<std::string, std::string> made;
    std::string name = std::to_string(w) + "x" + std::to_string(h) + "-" + std::to_string(frames) + "-" +
                       std::to_string(units) + ".mov";
    auto it = made.find(name);
    if (it != made.end()) return it->second;
    std::string path = (dir.path() / name).string();
    std::string error = writeWithBFrames(path, w, h, frames, units);
    if (!error.empty()) ADD_FAILURE() << error;
    return made[name] = path;
}

std::unique_ptr<Player> mustOpen(const std::string& path) {
    OpenResult r = OpenResult::NotFound;
    auto p = Player::open(path, r);
    EXPECT_EQ(r, OpenResult::Ok) << path;
    return p;
}

}  // namespace

// However far ahead the thread may run, the queue holds no more pictures
// than its bound, and no more bytes unless one picture alone is larger.
TEST(DecodeQueue, NeverHoldsMoreThanItsBound) {
    struct Row {
        const char* what;
        std::string path;
        bool byBytes;  // big pictures: the bytes bound, not the count, holds it
    } rows[] = {
        {"320x240 RGB", movieFixtures().big, false},
        {"1920x1080 4:2:0", bFrameMovie(1920, 1080, 8, 24), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        auto p = mustOpen(row.path);
        ASSERT_TRUE(p);
        p->dropSound();
        p->preroll();
        // Not played yet: the thread runs ahead until the queue is full.
        QueueStats s = p->queueStats();
        for (int i = 0; i < 2000 && s.decoded < (row.byBytes ? 2u : s.maxFrames + 1); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            s = p->queueStats();
        }
        p->start(0);
        for (uint32_t t = 0; !p->finished(t); t += 7) p->advance(t);
        s = p->queueStats();
        EXPECT_EQ(s.maxFrames, 4u);
        EXPECT_GE(s.peakFrames, 1u);
        EXPECT_LE(s.peakFrames, s.maxFrames);
        EXPECT_TRUE(s.peakBytes <= s.maxBytes || s.peakFrames == 1) << s.peakBytes << " bytes";
        if (row.byBytes) {
            EXPECT_LT(s.peakFrames, s.maxFrames) << "big pictures are bounded by their bytes";
        } else {
            EXPECT_EQ(s.peakFrames, s.maxFrames) << "small pictures fill the queue";
        }
        EXPECT_EQ(s.dropped, 0u) << "a clock in small steps passes over nothing";
    }
}

namespace {

// What a viewer saw of a movie played against the real clock as the
// controller plays it: take the frame due, sleep until the next is due.
struct RealTimePlay {
    int shown = 0;               // frame changes
    uint32_t longestHold = 0;    // ms a frame stayed
    uint32_t longestCall = 0;    // ms one advance() took
    uint32_t endedAt = 0;        // ms at which the movie had ended (0: not within `limitMs`)
    uint32_t firstShownAt = 0;   // ms at which the first picture showed
    uint32_t movieTimeThen = 0;  // the movie's time then, in its units
};

RealTimePlay playInRealTime(Player& p, uint32_t limitMs) {
    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    auto ms = [&] {
        return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count());
    };
    p.setClock(ms);
    p.preroll();
    p.start(0);
    RealTimePlay r;
    uint64_t lastSerial = 0;
    uint32_t lastChange = 0;
    while (!r.endedAt && ms() < limitMs) {
        const uint32_t before = ms();
        p.advance(before);
        const uint32_t after = ms();
        r.longestCall = std::max(r.longestCall, after - before);
        if (p.frameSerial() != lastSerial) {
            if (!lastSerial) {
                r.firstShownAt = after;
                r.movieTimeThen = p.currentTime(after);
            }
            lastSerial = p.frameSerial();
            ++r.shown;
            r.longestHold = std::max(r.longestHold, after - lastChange);
            lastChange = after;
        }
        if (p.currentTime(after) == p.info().duration) r.endedAt = after;
        std::optional<uint32_t> due = p.nextFrameDue();
        const uint32_t wake = due ? std::max(*due, after + 1) : after + 5;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<uint32_t>(wake - after, 5)));
    }
    return r;
}

}  // namespace

// A decoder that takes longer than a frame's time: the movie keeps its
// time, the late frames nothing refers to are skipped, decoded ones that
// are late are dropped, and the picture never stands still for long.
// Real time here, since the point is what a decoder's slowness does; the
// bounds are loose, far from what a decoder catching up in one call gives.
TEST(DecodeQueue, SlowDecoderSkipsFramesInsteadOfFreezing) {
    const int frames = 100, units = 24;  // 4 s at 25 frames a second
    auto p = mustOpen(bFrameMovie(320, 240, frames, units));
    ASSERT_TRUE(p);
    std::atomic<int> decoded{0};
    p->setDecodeHook([&](bool skipping) {
        if (skipping) return;
        ++decoded;
        std::this_thread::sleep_for(std::chrono::milliseconds(55));  // a frame takes 40
    });
    const RealTimePlay r = playInRealTime(*p, 20000);
    QueueStats s = p->queueStats();
    EXPECT_GT(r.endedAt, 0u);
    EXPECT_LT(r.endedAt, 4000u + 1000u) << "the movie keeps its time";
    EXPECT_LT(r.shown, frames) << "late frames are left out";
    EXPECT_GT(s.skipped, 0u) << "frames nothing refers to are not decoded when late";
    EXPECT_LT(decoded.load(), frames);
    EXPECT_LT(r.longestCall, 100u) << "no call waits for the decoder to catch up";
    EXPECT_LT(r.longestHold, 250u) << "the picture moves on";
}

// A decoder slow to give its first picture (a busy machine, a movie just
// opened) neither costs the movie its first frames nor holds up the caller:
// the movie's clock waits for that picture, which shows at the movie's
// start, and the movie ends that much later.
TEST(DecodeQueue, AFirstPictureSlowToComeStartsTheClock) {
    const int frames = 50, units = 24;  // 2 s at 25 frames a second
    auto p = mustOpen(bFrameMovie(320, 240, frames, units));
    ASSERT_TRUE(p);
    std::atomic<bool> first{true};
    p->setDecodeHook([&](bool) {
        if (first.exchange(false)) std::this_thread::sleep_for(std::chrono::milliseconds(300));
    });
    const RealTimePlay r = playInRealTime(*p, 10000);
    EXPECT_GE(r.firstShownAt, 290u);
    EXPECT_LT(r.movieTimeThen, uint32_t(units)) << "the first picture shows as the movie's first frame";
    EXPECT_GE(r.endedAt, 2000u + 250u) << "the clock started with the first picture";
    EXPECT_LT(r.longestCall, 100u) << "no call waits for the first picture";
}

// With a clock in steps of a frame, a slow decoder changes nothing of what
// is shown: the main loop waits for the frame due instead.
TEST(DecodeQueue, SameClockShowsTheSameFramesHoweverSlowTheDecoder) {
    auto play = [](bool slow) {
        auto p = mustOpen(bFrameMovie(320, 240, 30, 24));
        std::vector<uint64_t> sums;
        if (!p) return sums;
        if (slow) p->setDecodeHook([](bool) { std::this_thread::sleep_for(std::chrono::milliseconds(3)); });
        p->start(0);
        host::Framebuffer fb(320, 240);
        for (uint32_t t = 0; !p->finished(t); t += 40) {
            p->advance(t);
            p->draw(fb, Box{0, 0, 320, 240});
            uint64_t sum = 0;
            for (uint32_t v : fb.pixels) sum = sum * 31 + v;
            sums.push_back(sum);
        }
        return sums;
    };
    std::vector<uint64_t> fast = play(false), slow = play(true);
    ASSERT_GE(fast.size(), 30u);
    EXPECT_EQ(fast, slow);
}

// A small movie starts on one thread; when that thread falls behind the
// clock it goes on to frame threads at the next key frame, and every
// picture shown, before the switch and after it, is one of the movie's own
// frames (one decoder drained, the next started at a key frame: nothing
// is decoded from references it lacks).
TEST(DecodeQueue, ADecoderBehindGoesOnToFrameThreads) {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) < 2)
        GTEST_SKIP() << "one CPU: frame threads would gain nothing";
    const std::string& path = bFrameMovie(320, 240, 100, 24);  // a key frame every 25
    auto hashOf = [](const host::Framebuffer& fb) {
        uint64_t sum = 0;
        for (uint32_t v : fb.pixels) sum = sum * 31 + v;
        return sum;
    };
    // Every frame of the movie, shown in turn by a clock that waits for it.
    std::set<uint64_t> frames;
    {
        auto all = mustOpen(path);
        ASSERT_TRUE(all);
        all->start(0);
        host::Framebuffer fb(320, 240);
        for (uint32_t t = 0; !all->finished(t); t += 40) {
            all->advance(t);
            all->draw(fb, Box{0, 0, 320, 240});
            frames.insert(hashOf(fb));
        }
        EXPECT_EQ(all->queueStats().decodeThreads, 1) << "a small movie starts on one thread";
    }
    auto p = mustOpen(path);
    ASSERT_TRUE(p);
    std::atomic<int> slowPackets{30};  // then the decoder keeps up
    p->setDecodeHook([&](bool skipping) {
        // A frame takes 40 ms of the movie's time.
        if (!skipping && slowPackets.fetch_sub(1) > 0) std::this_thread::sleep_for(std::chrono::milliseconds(70));
    });
    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    auto ms = [&] {
        return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count());
    };
    p->setClock(ms);
    p->preroll();
    p->start(0);
    host::Framebuffer fb(320, 240);
    uint64_t serial = 0;
    int shown = 0, foreign = 0;
    while (!p->finished(ms()) && ms() < 20000) {
        p->advance(ms());
        if (p->frameSerial() != serial) {
            serial = p->frameSerial();
            p->draw(fb, Box{0, 0, 320, 240});
            ++shown;
            foreign += !frames.count(hashOf(fb));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GT(p->queueStats().decodeThreads, 1) << "behind, the decoder went on to frame threads";
    EXPECT_GT(shown, 10);
    EXPECT_EQ(foreign, 0) << "pictures that are none of the movie's frames";
}

// Ten minutes of sound on devices whose clocks run slow or fast against
// the tick count: what the device plays stays within 20 ms of the picture
// (over a second; a device that takes its samples in blocks is a block
// ahead right after it took one).
TEST(SoundInStep, DeviceClockDriftIsCorrected) {
    const int rate = 8000;
    movies::demo::MoviePlan plan{
        movies::demo::Video::Animation, 16, 16, 10, 36000, movies::demo::Sound::PcmU8, rate, 1, -1, 0, true};
    static qms::test::TempDir dir;
    static const std::string path = [&] {
        std::string p = (dir.path() / "LONG.MOV").string(), error;
        if (!movies::demo::writeMovie(p, plan, error)) ADD_FAILURE() << error;
        return p;
    }();
    struct Row {
        const char* what;
        double speed;    // device frames played per frame of the tick clock
        uint64_t block;  // frames the device takes at once
        uint32_t stall;  // ms the program is held up once a minute (the device runs dry)
    } rows[] = {{"slow device", 0.997, 1, 0},
                {"fast device", 1.003, 1, 0},
                {"exact device", 1.0, 1, 0},
                {"fast device taking 23 ms at once", 1.0095, 185, 0},
                // SDL's dummy device: 11.6 ms blocks on an 11 ms sleep.
                {"device 5 % fast taking 12 ms at once", 1.049, 93, 0},
                {"the same, the program held up for 700 ms a minute", 1.049, 93, 700}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        auto p = mustOpen(path);
        ASSERT_TRUE(p);
        ASSERT_EQ(p->info().duration, 360000u);
        p->setSoundOutput(rate, 1);
        p->start(0);
        // What the device holds, as runs of source frames (-1: silence).
        struct Run {
            int64_t from;
            uint64_t count;
        };
        std::deque<Run> held;
        uint64_t queued = 0, left = 0, played = 0;
        int64_t worst = 0, worstMean = 0, sum = 0, count = 0;
        for (uint32_t t = 0; t <= 600000; t += 100) {
            // The device plays what it holds by its own clock, in blocks.
            uint64_t due = uint64_t(double(t) * rate / 1000 * row.speed) / row.block * row.block;
            uint64_t n = due - std::min(due, played);  // time passes, held or not
            played += n;
            while (n > 0 && !held.empty()) {
                uint64_t k = std::min(n, held.front().count);
                if (held.front().from >= 0) held.front().from += int64_t(k);
                held.front().count -= k;
                queued -= k;
                n -= k;
                if (held.front().count == 0) held.pop_front();
            }
            // Held up: no call; and the second after, while it catches up, is not counted.
            const uint32_t sinceStall = t % 60000;
            if (row.stall && sinceStall >= 30000 && sinceStall < 30000 + row.stall) continue;
            const bool catchingUp = row.stall && sinceStall >= 30000 && sinceStall < 31000 + row.stall;
            if (!held.empty() && held.front().from >= 0 && t >= 1000 && t < 599000 && !catchingUp) {
                int64_t drift = held.front().from - int64_t(uint64_t(t) * rate / 1000);
                worst = std::max(worst, std::abs(drift));
                sum += drift;
                if (++count == 10) {  // a second
                    worstMean = std::max(worstMean, std::abs(sum / count));
                    sum = count = 0;
                }
            }
            uint64_t before = p->soundPosition();
            std::vector<int16_t> out;
            p->takeSoundFor(t, size_t(queued), 250, Gain{}, out);
            uint64_t after = p->soundPosition(), pushed = out.size();
            uint64_t source = std::min(pushed, after - before);
            left += (after - before) - source;
            if (pushed > source) held.push_back(Run{-1, pushed - source});
            if (source) held.push_back(Run{int64_t(after - source), source});
            queued += pushed;
        }
        EXPECT_LT(worstMean * 1000 / rate, 20) << "ms apart at worst over a second";
        EXPECT_LT((worst - int64_t(row.block)) * 1000 / rate, 20) << "ms apart at worst, beside the block";
        if (row.speed == 1.0) {
            EXPECT_EQ(left, 0u) << "nothing is left out on a device in step";
        }
        if (row.speed < 1.0) {
            EXPECT_GT(left, 0u);
        }
        EXPECT_TRUE(p->soundComplete());
    }
}

namespace {

// A machine whose clock is the real one, as on a screen: it runs while the
// program works, and a wait for input lasts until the deadline, a wake-up
// or the next key of `keys` (at its millisecond of the clock).
class RealClockHost : public host::NullHost {
public:
    RealClockHost() : start_(std::chrono::steady_clock::now()) {}
    uint32_t ticks() override {
        return uint32_t(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count());
    }
    std::optional<host::InputEvent> pollEvent() override {
        if (auto e = woken.take()) return e;
        return dueKey();
    }
    std::optional<host::InputEvent> waitEvent(std::optional<uint32_t> deadline) override {
        for (;;) {
            if (auto e = pollEvent()) return e;
            const uint32_t t = ticks();
            std::optional<uint32_t> until = deadline;
            if (!keys.empty()) until = until ? std::min(*until, keys.front()) : keys.front();
            if (until && int32_t(*until - t) <= 0) return std::nullopt;
            std::unique_lock lock(m_);
            if (until)
                cv_.wait_for(lock, std::chrono::milliseconds(*until - t), [&] { return signalled_; });
            else
                cv_.wait(lock, [&] { return signalled_; });
            signalled_ = false;
        }
    }
    void wake() override {
        woken.raise();
        std::lock_guard lock(m_);
        signalled_ = true;
        cv_.notify_all();
    }
    void present() override {
        ++presents;
        uint64_t sum = 0;
        for (uint32_t v : fb.pixels) sum = sum * 31 + v;
        if (sum != lastShown_) ++picturesShown;
        lastShown_ = sum;
    }

    std::deque<uint32_t> keys;  // when a Space key press comes
    int picturesShown = 0;      // presents that showed another picture

private:
    std::optional<host::InputEvent> dueKey() {
        if (keys.empty() || int32_t(ticks() - keys.front()) < 0) return std::nullopt;
        keys.pop_front();
        host::InputEvent e;
        e.kind = host::InputEvent::Kind::KeyDown;
        e.vk = VK_SPACE;
        return e;
    }
    std::chrono::steady_clock::time_point start_;
    std::mutex m_;
    std::condition_variable cv_;
    bool signalled_ = false;
    uint64_t lastShown_ = 0;
};

struct LateLoop {
    MovieController controller = 0;
    std::vector<uint32_t> keyTimes;  // when each key press was handled
    int timerFires = 0;
};
LateLoop* gLate = nullptr;

LRESULT lateProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    MCIsPlayerMessage(gLate->controller, hwnd, msg, wParam, lParam);
    if (msg == WM_KEYDOWN) gLate->keyTimes.push_back(GetTickCount());
    if (msg == WM_TIMER) ++gLate->timerFires;
    if (msg == WM_ERASEBKGND) return 1;
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

// A decoder that cannot keep up with the clock (each picture it decodes
// takes one and a half frame times): the saver's loop still shows pictures,
// its timer still fires, and a key is handled within a frame's time, not
// when the movie ends.
TEST(LateDecoder, NeitherStarvesTheScreenNorInputNorTimers) {
    const int frames = 30, units = 60;  // 3 s at 10 frames a second: 100 ms each
    const std::string path = bFrameMovie(320, 240, frames, units);
    RealClockHost h;
    qms::test::TempDir windir;
    windir.write("drives.ini", "[Drives]\r\nE=fixed," + std::filesystem::path(path).parent_path().string() + "\r\n");
    win::Context context(h, windir.str());
    context.trace().setSink(nullptr);
    win::ContextScope scope(context);
    LateLoop late;
    gLate = &late;

    std::atomic<int> skipped{0};
    movies::watchDecoding([&](bool skipping) {
        if (skipping) {
            ++skipped;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    });
    WNDCLASS wc{};
    wc.lpfnWndProc = lateProc;
    wc.lpszClassName = "QmsLateTest";
    ASSERT_TRUE(RegisterClass(&wc));
    HWND hwnd =
        CreateWindowEx(WS_EX_TOPMOST, "QmsLateTest", "", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, 0, 0, 0, nullptr);
    ASSERT_NE(hwnd, 0);
    SetFocus(hwnd);
    ASSERT_EQ(QTInitialize(nullptr), noErr);
    ASSERT_EQ(EnterMovies(), noErr);
    MovieFile ref = 0;
    const std::string dosPath = "E:\\" + std::filesystem::path(path).filename().string();
    ASSERT_EQ(OpenMovieFile(dosPath.c_str(), &ref, 0), noErr);
    Movie movie = 0;
    NewMovieFromFile(&movie, ref, nullptr, nullptr, 0, nullptr);
    CloseMovieFile(ref);
    ASSERT_NE(movie, 0u);
    RECT box{0, 0, 320, 240};
    late.controller = NewMovieController(movie, &box, mcTopLeftMovie | mcScaleMovieToFit | mcNotVisible, hwnd);
    SetMovieActive(movie, TRUE);
    PrerollMovie(movie, 0, fixed1);
    SetTimer(hwnd, 1, 100, 0);
    const uint32_t t0 = GetTickCount();
    for (uint32_t at = 300; at < 2800; at += 500) h.keys.push_back(t0 + at);
    std::vector<uint32_t> keysAt(h.keys.begin(), h.keys.end());
    MCDoAction(late.controller, mcActionPlay, reinterpret_cast<void*>(intptr_t(fixed1)));

    MSG m;
    while (GetTickCount() - t0 < 3000 && GetMessage(&m, 0, 0, 0)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    const int shown = h.picturesShown;
    KillTimer(hwnd, 1);
    DisposeMovieController(late.controller);
    DisposeMovie(movie);
    movies::watchDecoding({});
    DestroyWindow(hwnd);
    QTTerminate();
    gLate = nullptr;

    EXPECT_GT(skipped.load(), 0) << "the decoder was behind";
    EXPECT_GE(shown, 5) << "pictures keep coming";
    EXPECT_GE(late.timerFires, 10) << "of 30 due";
    ASSERT_EQ(late.keyTimes.size(), keysAt.size()) << "every key is handled while the movie plays";
    for (size_t i = 0; i < keysAt.size(); ++i)
        EXPECT_LT(late.keyTimes[i] - keysAt[i], 100u) << "key " << i << ": within a frame's time";
}
