// SPDX-License-Identifier: GPL-3.0-or-later
// Movies of today's kinds (tests/support/modern_movies.sh) drawn by the
// movie layer beside FFmpeg's own picture of the same frame at the same
// size: the colour bars within a few levels, and the frame the clock asks
// for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "movies/engine.h"

using namespace qms;
using namespace qms::movies;

namespace {

struct Movie {
    std::string name, path, kind, twin;
};

// The corpus, made once in the build folder (and again when its script
// changes).
const std::vector<Movie>& corpus() {
    static const std::vector<Movie> movies = [] {
        const std::string dir = std::string(QMS_BINARY_DIR) + "/modern-movies";
        const std::string command =
            "bash '" + std::string(QMS_SOURCE_DIR) + "/tests/support/modern_movies.sh' '" + dir + "'";
        if (std::system(command.c_str()) != 0) throw std::runtime_error("the corpus script failed: " + command);
        std::vector<Movie> all;
        std::ifstream list(dir + "/corpus.txt");
        for (std::string line; std::getline(list, line);) {
            std::istringstream in(line);
            Movie m;
            std::string file;
            in >> m.name >> file >> m.kind >> m.twin;
            m.path = dir + "/" + file;
            all.push_back(m);
        }
        return all;
    }();
    return movies;
}

const Movie& named(const std::string& name) {
    for (const Movie& m : corpus())
        if (m.name == name) return m;
    throw std::runtime_error("no movie " + name);
}

// RGB pictures, 0x00RRGGBB.
struct Rgb {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// FFmpeg's picture of `path` at `seconds`, scaled to `w` x `h` (bilinear, as
// the saver scales), through `filters` first when given.
Rgb ffmpegFrame(const std::string& path, double seconds, int w, int h, const std::string& filters = "") {
    char ss[32];
    std::snprintf(ss, sizeof ss, "%.3f", seconds);
    const std::string command = "ffmpeg -nostdin -v error -ss " + std::string(ss) + " -i '" + path +
                                "' -frames:v 1 -vf '" + (filters.empty() ? "" : filters + ",") +
                                "scale=" + std::to_string(w) + ":" + std::to_string(h) +
                                ":flags=bilinear,format=rgb24' -f rawvideo -";
    Rgb out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    std::vector<uint8_t> bytes(size_t(w) * size_t(h) * 3);
    size_t got = std::fread(bytes.data(), 1, bytes.size(), p);
    pclose(p);
    if (got != bytes.size()) return out;
    out.width = w;
    out.height = h;
    out.pixels.resize(size_t(w) * size_t(h));
    for (size_t i = 0; i < out.pixels.size(); ++i)
        out.pixels[i] = (uint32_t(bytes[3 * i]) << 16) | (uint32_t(bytes[3 * i + 1]) << 8) | bytes[3 * i + 2];
    return out;
}

// The movie layer's picture of `player` at `ms` into a w x h box.
Rgb ourFrame(Player& player, uint32_t ms, int w, int h, DrawPath* path = nullptr) {
    player.advance(ms);
    host::Framebuffer fb(w, h);
    DrawPath how = player.draw(fb, Box{0, 0, w, h});
    if (path) *path = how;
    Rgb out{w, h, std::vector<uint32_t>(size_t(w) * size_t(h))};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out.pixels[size_t(y) * size_t(w) + size_t(x)] = fb.at(x, y);
    return out;
}

int channel(uint32_t c, int shift) { return int((c >> shift) & 0xFF); }

// The largest difference of any channel between the two pictures at the
// centres of the seven colour bars (the left half's top two thirds), and
// for HDR movies at eight steps of the grey ramp (the right half) too.
struct BarCheck {
    int worst = 0;
    std::string where;
};
BarCheck compareBars(const Rgb& ours, const Rgb& theirs, bool ramp) {
    BarCheck check;
    std::vector<std::pair<int, int>> points;
    const int half = ours.width / 2;
    for (int i = 0; i < 7; ++i) points.push_back({int((i + 0.5) * half / 7), ours.height / 3});
    if (ramp)
        for (int i = 0; i < 8; ++i) points.push_back({half + int((i + 0.5) * half / 8), ours.height / 2});
    for (auto [x, y] : points) {
        const uint32_t a = ours.at(x, y), b = theirs.at(x, y);
        for (int shift : {16, 8, 0}) {
            const int d = std::abs(channel(a, shift) - channel(b, shift));
            if (d > check.worst) {
                check.worst = d;
                char text[96];
                std::snprintf(text, sizeof text, "(%d, %d): ours %06X, FFmpeg's %06X", x, y, a, b);
                check.where = text;
            }
        }
    }
    return check;
}

// The mean difference of all channels over the right half (the counter).
double counterDifference(const Rgb& a, const Rgb& b) {
    double sum = 0;
    int n = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = a.width / 2; x < a.width; ++x, ++n)
            for (int shift : {16, 8, 0}) sum += std::abs(channel(a.at(x, y), shift) - channel(b.at(x, y), shift));
    return n ? sum / (3.0 * n) : 1e9;
}

// The tone map FFmpeg's filters make, as the reference for HDR movies.
const char* kToneMap =
    "zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=bt709,tonemap=hable,zscale=t=bt709:m=bt709:r=tv,"
    "format=yuv420p";
std::unique_ptr<Player> open(const Movie& m) {
    OpenResult r = OpenResult::NotFound;
    auto p = Player::open(m.path, r);
    EXPECT_EQ(r, OpenResult::Ok) << m.path;
    if (p) p->start(0);
    return p;
}

struct Size {
    int w, h;
};

// The sizes each movie is drawn at: its own (a plain conversion), twice
// (pixels repeated; small movies only), half across and down (our own
// averaging for 8-bit YUV), the quarter of the stage and an odd size
// (filtered scaling).
std::vector<Size> boxesFor(const Player& p) {
    const int w = p.info().width, h = p.info().height;
    std::vector<Size> sizes{{w, h}, {w / 2, h / 2}, {320, 240}, {w * 3 / 4 + 1, h * 3 / 4 + 1}};
    if (w <= 640) sizes.push_back({2 * w, 2 * h});
    return sizes;
}

}  // namespace

// Every movie of the corpus at each of its sizes, at 0.5 s: the bars are
// FFmpeg's within 3 levels (HDR: the tone-mapped picture within 10). An
// untagged movie is held to its tagged twin's picture, the tags a player
// guesses.
TEST(ModernMovies, BarsAreFfmpegsAtEverySize) {
    for (const Movie& m : corpus()) {
        SCOPED_TRACE(m.name);
        auto p = open(m);
        ASSERT_TRUE(p);
        const bool hdr = m.kind != "sdr";
        const Movie& reference = m.twin == "-" ? m : named(m.twin);
        for (Size s : boxesFor(*p)) {
            SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
            DrawPath path = DrawPath::None;
            Rgb ours = ourFrame(*p, 520, s.w, s.h, &path);
            ASSERT_NE(path, DrawPath::None);
            ASSERT_NE(path, DrawPath::Failed);
            Rgb theirs = ffmpegFrame(reference.path, 0.5, s.w, s.h, hdr ? kToneMap : "");
            ASSERT_EQ(theirs.width, s.w) << "ffmpeg gave no picture";
            BarCheck c = compareBars(ours, theirs, hdr);
            EXPECT_LE(c.worst, hdr ? 10 : 3) << c.where;
        }
    }
}

// The counter half at a few times matches FFmpeg's frame of that time, and
// is farther from the frames before and after (which would be shown by a
// clock a frame off).
TEST(ModernMovies, ShowsTheFrameOfTheClock) {
    for (const char* name : {"h264-709-hd", "vp9-709-full", "hevc-709-10bit", "av1-601-10bit", "mjpeg-untagged"}) {
        const Movie& m = named(name);
        SCOPED_TRACE(m.name);
        auto p = open(m);
        ASSERT_TRUE(p);
        const int w = 320, h = 240;
        for (int frame : {1, 7, 15}) {
            SCOPED_TRACE("frame " + std::to_string(frame));
            Rgb ours = ourFrame(*p, uint32_t(frame * 100 + 20), w, h);
            const double same = counterDifference(ours, ffmpegFrame(m.path, frame / 10.0, w, h));
            const double before = counterDifference(ours, ffmpegFrame(m.path, (frame - 1) / 10.0, w, h));
            const double after = counterDifference(ours, ffmpegFrame(m.path, (frame + 1) / 10.0, w, h));
            EXPECT_LT(same, 4.0);
            EXPECT_LT(same * 2, before);
            EXPECT_LT(same * 2, after);
        }
    }
}

// An H.264 movie shown at half its size or less both ways has its B-frames
// decoded without the loop filter: some pictures differ from the full
// decode, by little, and the first (a key frame) not at all. Shown at more
// than half, or with no size said, every picture is the full decode's.
TEST(ModernMovies, HalfSizeLeavesTheLoopFilterOutOfBFrames) {
    const Movie& m = named("h264-709-hd");
    auto frames = [&](int shownW, int shownH) {
        std::vector<Rgb> out;
        OpenResult r = OpenResult::NotFound;
        auto p = Player::open(m.path, r);
        if (!p) return out;
        if (shownW > 0) p->setShownSize(shownW, shownH);
        p->start(0);
        for (uint32_t t = 0; t < 1000; t += 40) out.push_back(ourFrame(*p, t, p->info().width, p->info().height));
        return out;
    };
    const std::vector<Rgb> full = frames(0, 0);
    ASSERT_FALSE(full.empty());
    const int w = full[0].width, h = full[0].height;
    struct Case {
        const char* what;
        int shownW, shownH;
        bool differs;
    } cases[] = {
        {"half both ways", w / 2, h / 2, true},
        {"a quarter", w / 4, h / 4, true},
        {"half across only", w / 2, h / 2 + 1, false},
        {"half down only", w / 2 + 1, h / 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Rgb> shown = frames(c.shownW, c.shownH);
        ASSERT_EQ(shown.size(), full.size());
        size_t differing = 0;
        double worstMean = 0;
        for (size_t i = 0; i < full.size(); ++i) {
            double sum = 0;
            bool same = true;
            for (size_t k = 0; k < full[i].pixels.size(); ++k) {
                const uint32_t a = shown[i].pixels[k], b = full[i].pixels[k];
                same = same && a == b;
                for (int shift : {16, 8, 0}) sum += std::abs(channel(a, shift) - channel(b, shift));
            }
            differing += !same;
            worstMean = std::max(worstMean, sum / (3.0 * double(full[i].pixels.size())));
            if (i == 0) {
                EXPECT_TRUE(same) << "the key frame is decoded in full";
            }
        }
        EXPECT_EQ(differing > 0, c.differs) << differing << " of " << full.size() << " pictures differ";
        EXPECT_LT(worstMean, 1.0);
    }
}
