// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures converted for their box on the decoding thread show the very
// pixels the blitter draws from the decoded frame: for every kind of movie
// (HDR, 10-bit, full chroma, full range, turned), at every way of drawing
// (repeated pixels, averaged, filtered, turned at its own size), and after the box changes
// while pictures of the old size are queued.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "movies/engine.h"
#include "support/shaped_movies.h"

using namespace qms;
using namespace qms::movies;

namespace {

using Pixels = std::vector<uint32_t>;

Pixels pixelsOf(const host::Framebuffer& fb) {
    Pixels out;
    for (int y = 0; y < fb.height; ++y)
        for (int x = 0; x < fb.width; ++x) out.push_back(fb.at(x, y));
    return out;
}

// Every picture of `path` as FFmpeg decodes it, drawn by the blitter itself
// into a w x h box, turned as `o` says.
std::vector<Pixels> blitterPictures(const std::string& path, Orientation o, int w, int h) {
    std::vector<Pixels> out;
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) return out;
    av::Input in(raw);
    if (avformat_find_stream_info(raw, nullptr) < 0) return out;
    const AVCodec* codec = nullptr;
    const int index = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (index < 0) return out;
    av::Codec dec(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(dec.get(), raw->streams[index]->codecpar);
    dec->thread_count = 1;
    if (avcodec_open2(dec.get(), codec, nullptr) < 0) return out;
    av::Packet pkt = av::makePacket();
    av::Frame f = av::makeFrame();
    Blitter blitter;
    TurnedBlitter turned;
    auto take = [&] {
        while (avcodec_receive_frame(dec.get(), f.get()) >= 0) {
            host::Framebuffer fb(w, h);
            const Box box{0, 0, w, h};
            if (o.upright())
                blitter.draw(*f, fb, box);
            else
                turned.draw(blitter, *f, o, Picture::of(fb), box);
            out.push_back(pixelsOf(fb));
            av_frame_unref(f.get());
        }
    };
    while (av_read_frame(raw, pkt.get()) >= 0) {
        if (pkt->stream_index == index) avcodec_send_packet(dec.get(), pkt.get());
        av_packet_unref(pkt.get());
        take();
    }
    avcodec_send_packet(dec.get(), nullptr);
    take();
    return out;
}

struct Case {
    std::string movie;           // a file of the modern corpus, or of the shaped movies
    int w, h;                    // the box
    int laterW = 0, laterH = 0;  // the box it changes to half-way, if it does
};

// Plays the movie, drawing every 20 ms into its box, and checks that each
// picture shown is one the blitter draws from a decoded frame, in order;
// returns how many pictures were shown.
size_t playAndCompare(const std::string& path, const Case& c) {
    OpenResult r = OpenResult::NotFound;
    auto p = Player::open(path, r);
    EXPECT_TRUE(p) << path;
    if (!p) return 0;
    const Orientation o = p->info().orientation;
    const std::vector<Pixels> first = blitterPictures(path, o, c.w, c.h);
    const std::vector<Pixels> later = c.laterW ? blitterPictures(path, o, c.laterW, c.laterH) : first;
    EXPECT_GT(first.size(), 10u);
    p->start(0);
    size_t shown = 0, next = 0, transitional = 0;
    bool matchedLater = false;
    uint64_t serial = 0;
    const uint32_t half = uint32_t(p->info().duration) * 1000 / p->info().timeScale / 2;
    for (uint32_t t = 0; !p->finished(t); t += 20) {
        p->advance(t);
        const bool changed = c.laterW && t >= half;
        const int w = changed ? c.laterW : c.w, h = changed ? c.laterH : c.h;
        host::Framebuffer fb(w, h);
        const DrawPath how = p->draw(fb, Box{0, 0, w, h});
        EXPECT_NE(how, DrawPath::None);
        EXPECT_NE(how, DrawPath::Failed);
        if (p->frameSerial() == serial) continue;
        serial = p->frameSerial();
        ++shown;
        const Pixels got = pixelsOf(fb);
        const std::vector<Pixels>& want = changed ? later : first;
        size_t i = changed && !matchedLater ? 0 : next;
        while (i < want.size() && want[i] != got) ++i;
        // The few pictures queued at the old size when the box changed are
        // scaled again from their conversion: held to the new size's pixels
        // are only those from the first that matches on.
        if (changed && !matchedLater && i == want.size()) {
            ++transitional;
            continue;
        }
        matchedLater = matchedLater || changed;
        EXPECT_LT(i, want.size()) << "the picture at " << t << " ms is none the blitter draws from a frame";
        if (i < want.size()) next = i;
    }
    EXPECT_LE(transitional, 6u);
    if (c.laterW) {
        EXPECT_TRUE(matchedLater) << "no picture was converted for the new box";
    }
    return shown;
}

const std::string& corpusFolder() {
    static const std::string dir = [] {
        const std::string d = std::string(QMS_BINARY_DIR) + "/modern-movies";
        const std::string command = "bash '" + std::string(QMS_SOURCE_DIR) + "/tests/support/modern_movies.sh' '" +
                                    d + "' hevc-pq h264-709-hd hevc-709-10bit h264-444-709 vp9-709-full h264-601-sd";
        if (std::system(command.c_str()) != 0) throw std::runtime_error("the corpus script failed");
        return d;
    }();
    return dir;
}

std::string corpusFile(const std::string& name) {
    std::ifstream list(corpusFolder() + "/corpus.txt");
    for (std::string line; std::getline(list, line);) {
        std::istringstream in(line);
        std::string n, file;
        in >> n >> file;
        if (n == name) return corpusFolder() + "/" + file;
    }
    throw std::runtime_error("no movie " + name);
}

}  // namespace

TEST(ConvertedAhead, ShowsTheBlittersPixelsOfEveryFrame) {
    const Case cases[] = {
        {"hevc-pq", 320, 180},                // tone-mapped
        {"hevc-709-10bit", 480, 270},         // 10-bit
        {"h264-444-709", 333, 187},           // full chroma, filtered
        {"vp9-709-full", 800, 450},           // full range, grown
        {"h264-709-hd", 640, 360},            // 8-bit averaged down
        {"h264-601-sd", 1440, 960},           // repeated pixels
        {"h264-709-hd", 640, 360, 320, 180},  // the box changes half-way
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.movie + " into " + std::to_string(c.w) + "x" + std::to_string(c.h));
        EXPECT_GT(playAndCompare(corpusFile(c.movie), c), 10u);
    }
}

TEST(ConvertedAhead, TurnedMoviesToo) {
    // 25 frames a second for 2 s, so that most are decoded after the first draw.
    setenv("RATE", "25", 1);
    setenv("SECONDS_LONG", "2", 1);
    test::ShapedMovies movies({"rot90.mp4", "mirror.mp4"});
    unsetenv("RATE");
    unsetenv("SECONDS_LONG");
    const Case cases[] = {{"rot90.mp4", 90, 160}, {"rot90.mp4", 180, 320}, {"mirror.mp4", 160, 90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.movie + " into " + std::to_string(c.w) + "x" + std::to_string(c.h));
        EXPECT_GT(playAndCompare(movies.path(c.movie), c), 10u);
    }
}
