// SPDX-License-Identifier: GPL-3.0-or-later
#include "movies/engine.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <climits>
#include <functional>
#include <optional>
#include <set>

#include "movie_fixtures.h"
#include "support/isolated.h"
#include "movies/movie_header.h"

using namespace qms;
using namespace qms::movies;
using qms::test::movieFixtures;

namespace {

// Uses EXPECT rather than ASSERT because ASSERT can only return from a void function. A failed
// open therefore still returns its pointer, and callers must check it with ASSERT_TRUE before
// using it. The result starts as NotFound, so an open that forgets to set it fails here.
std::unique_ptr<Player> mustOpen(const std::string& path) {
    OpenResult r = OpenResult::NotFound;
    auto p = Player::open(path, r);
    EXPECT_EQ(r, OpenResult::Ok) << path;
    return p;
}

// Every pixel of `fb`: inside `box` as `inside` says, black outside.
void expectOnlyBox(const host::Framebuffer& fb, const Box& box, const std::function<uint32_t(int, int)>& inside) {
    int wrong = 0;
    for (int y = 0; y < fb.height; ++y)
        for (int x = 0; x < fb.width; ++x) {
            bool in = x >= box.left && x < box.right && y >= box.top && y < box.bottom;
            uint32_t want = in ? inside(x - box.left, y - box.top) : 0;
            if (fb.at(x, y) != want && wrong++ < 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << fb.at(x, y) << ", want "
                              << want;
        }
    EXPECT_EQ(wrong, 0);
}

}  // namespace

TEST(MovieOpen, RejectsWhatCannotPlay) {
    const auto& f = movieFixtures();
    struct Row {
        std::string path;
        OpenResult want;
    } rows[] = {
        {f.missing, OpenResult::NotFound}, {f.folder, OpenResult::NotFound},      {f.notMovie, OpenResult::NotAMovie},
        {f.empty, OpenResult::NotAMovie},  {f.headerLost, OpenResult::NotAMovie}, {f.noVideo, OpenResult::NoVideo},
        {f.ten, OpenResult::Ok},
    };
    for (const auto& row : rows) {
        OpenResult r = OpenResult::Ok;
        auto p = Player::open(row.path, r);
        EXPECT_EQ(r, row.want) << row.path;
        EXPECT_EQ(p != nullptr, row.want == OpenResult::Ok) << row.path;
    }
}

namespace {

std::string be32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
std::string atom(const char* type, const std::string& body) { return be32(uint32_t(8 + body.size())) + type + body; }
std::string bigAtom(const char* type, const std::string& body) {
    uint64_t n = 16 + body.size();
    return be32(1) + type + be32(uint32_t(n >> 32)) + be32(uint32_t(n)) + body;
}
std::string mvhd0(uint32_t scale, uint32_t duration, uint16_t volume) {
    std::string b = be32(0) + be32(0) + be32(0) + be32(scale) + be32(duration) + be32(0x10000);
    b += char(volume >> 8);
    b += char(volume & 0xFF);
    return atom("mvhd", b + std::string(70, '\0'));
}
std::string mvhd1(uint32_t scale, uint64_t duration, uint16_t volume) {
    std::string b = be32(0x01000000) + std::string(16, '\0') + be32(scale) + be32(uint32_t(duration >> 32)) +
                    be32(uint32_t(duration)) + be32(0x10000);
    b += char(volume >> 8);
    b += char(volume & 0xFF);
    return atom("mvhd", b + std::string(70, '\0'));
}

}  // namespace

TEST(MovieHeader, FindsMvhdHoweverAtomsAreSized) {
    qms::test::TempDir dir;
    std::string ftyp = atom("ftyp", "qt  " + be32(0) + "qt  ");
    struct Row {
        const char* what;
        std::string bytes;
        std::optional<MovieHeader> want;
    } rows[] = {
        {"plain", ftyp + atom("moov", mvhd0(600, 6000, 0x0100)), MovieHeader{600, 6000, 0x0100}},
        {"after a 64-bit sized mdat",
         ftyp + bigAtom("mdat", std::string(100, 'x')) + atom("moov", atom("udta", "") + mvhd0(30, 90, 0x0080)),
         MovieHeader{30, 90, 0x0080}},
        {"version 1, 64-bit duration", atom("moov", mvhd1(1000, 0x1'0000'0000ull, 0x00FF)),
         MovieHeader{1000, 0xFFFFFFFFu, 0x00FF}},
        {"moov running to the end", ftyp + be32(0) + "moov" + mvhd0(600, 1, 0x0100), MovieHeader{600, 1, 0x0100}},
        {"time scale 0 is kept", atom("moov", mvhd0(0, 50, 0x0100)), MovieHeader{0, 50, 0x0100}},
        {"no moov", ftyp + atom("mdat", "abc"), std::nullopt},
        {"moov without mvhd", atom("moov", atom("trak", "")), std::nullopt},
        {"mvhd cut short", atom("moov", atom("mvhd", std::string(10, '\0'))), std::nullopt},
        {"atom larger than the file", be32(1000) + "moov" + mvhd0(600, 1, 0x0100), std::nullopt},
        {"atom smaller than its header", be32(3) + "moov" + mvhd0(600, 1, 0x0100), std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& row : rows) {
        auto got = readMovieHeader(dir.write("m.mov", row.bytes).string());
        ASSERT_EQ(got.has_value(), row.want.has_value()) << row.what;
        if (!got) continue;
        EXPECT_EQ(got->timeScale, row.want->timeScale) << row.what;
        EXPECT_EQ(got->duration, row.want->duration) << row.what;
        EXPECT_EQ(got->preferredVolume, row.want->preferredVolume) << row.what;
    }
}

// The fixture has 600 units a second, so its duration of 6000 is ten seconds. Later tests rely on
// these two numbers.
TEST(MovieEngine, InfoComesFromTheMovieHeader) {
    auto p = mustOpen(movieFixtures().ten);
    ASSERT_TRUE(p);
    const MovieInfo& i = p->info();
    EXPECT_TRUE(i.fromMovieHeader);
    EXPECT_EQ(i.timeScale, 600u);
    EXPECT_EQ(i.duration, 6000u);
    EXPECT_EQ(i.preferredVolume, 0x0100);
    EXPECT_EQ(i.width, 160);
    EXPECT_EQ(i.height, 120);
    EXPECT_TRUE(i.hasSound);
    EXPECT_EQ(i.videoCodec, "qtrle");
    EXPECT_EQ(i.soundCodec, "pcm_u8");
}

TEST(MovieEngine, TimeRunsWithTheClockAndStopsAtTheDuration) {
    struct Row {
        uint32_t start;
        uint32_t at;
        uint32_t want;
    } rows[] = {
        {1000, 1000, 0},
        {1000, 3500, 1500},
        {1000, 6000, 3000},
        {1000, 8500, 4500},
        {1000, 10999, 5999},
        {1000, 11000, 6000},
        {1000, 12000, 6000},
        {1000, 900000, 6000},
        // the tick count wraps around during the movie
        {0xFFFFF000u, 0xFFFFF000u + 2500, 1500},
    };
    for (const auto& row : rows) {
        auto p = mustOpen(movieFixtures().ten);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->currentTime(row.start), 0u) << "before the start";
        p->start(row.start);
        EXPECT_EQ(p->currentTime(row.at), row.want) << "at " << row.at - row.start << " ms";
    }
}

TEST(MovieEngine, TimeScaleZeroReadsZeroUntilTheDataEnds) {
    std::ifstream in(movieFixtures().ten, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t at = bytes.find("mvhd");
    ASSERT_NE(at, std::string::npos);
    // The find gives the position of the type, not of the size before it. Four bytes of type, four
    // of version and flags and eight of dates put the time scale 16 bytes further on.
    bytes.replace(at + 16, 4, std::string(4, '\0'));
    qms::test::TempDir dir;
    auto p = mustOpen(dir.write("zero.mov", bytes).string());
    ASSERT_TRUE(p);
    EXPECT_EQ(p->info().timeScale, 0u);
    EXPECT_EQ(p->info().duration, 6000u);
    // Sound is what pulls data through the file in this test, as advance is not called. Without an
    // output format and the takeSound calls below, the end of the data would have to be found some
    // other way.
    p->setSoundOutput(44100, 2);
    p->start(0);
    std::vector<int16_t> sound;
    // Each call asks for sound up to 250 ms ahead, so the last one, at 9800, already reaches past
    // the ten seconds. Having read that far ahead must not move the reported time off 0.
    for (uint32_t t = 0; t < 9900; t += 100) {
        p->takeSound(t, 250, Gain{}, sound);
        ASSERT_EQ(p->currentTime(t), 0u) << t;
    }
    for (uint32_t t = 9900; t < 12000; t += 100) p->takeSound(t, 250, Gain{}, sound);
    EXPECT_EQ(p->currentTime(12000), 6000u) << "the end is still found";
}

// Two seconds of play give 1200 units, and the three seconds while stopped add nothing. The second
// start resumes from there instead of rewinding: one more second gives 1200 + 600 = 1800.
TEST(MovieEngine, StopHoldsThePosition) {
    auto p = mustOpen(movieFixtures().ten);
    ASSERT_TRUE(p);
    p->start(0);
    p->stop(2000);
    EXPECT_EQ(p->currentTime(5000), 1200u);
    p->start(5000);
    EXPECT_EQ(p->currentTime(6000), 1800u);
}

TEST(MovieEngine, CutShortMovieEndsWhereItsDataEnds) {
    auto p = mustOpen(movieFixtures().cut);
    ASSERT_TRUE(p);
    p->setSoundOutput(44100, 2);
    p->start(0);
    std::vector<int16_t> sound;
    // Zero stands for "not ended yet" and also keeps the loop going, so an end reported at tick 0
    // would not count and would be found at the next step.
    uint32_t endedAt = 0;
    for (uint32_t t = 0; t <= 4000 && !endedAt; t += 10) {
        p->advance(t);
        p->takeSound(t, 250, Gain{}, sound);
        // When the data runs out the position jumps to the full duration, so code that waits for
        // the movie to finish by comparing these two also finishes with a damaged file.
        if (p->currentTime(t) == p->info().duration) endedAt = t;
    }
    EXPECT_TRUE(p->damaged());
    EXPECT_GT(endedAt, 0u);
    EXPECT_LT(endedAt, 3000u) << "the header says 3 s; half the data is there";
    // The last decoded picture stays available after the early end, but no further frame is
    // announced.
    EXPECT_TRUE(p->hasFrame());
    EXPECT_FALSE(p->nextFrameDue().has_value());
}

// Out of memory while playing: a frame the decoder cannot allocate, or a
// picture the scaler cannot have, ends the movie as damaged data does.
TEST(MovieEngine, MovieWithoutMemoryForItsFramesEnds) {
    // The cap is global to FFmpeg, not tied to one player. Restoring it in the destructor keeps it
    // from leaking into later tests, even when an ASSERT leaves this one early.
    struct Limit {  // FFmpeg's allocations larger than 64 KB fail
        Limit() { av_max_alloc(64 << 10); }
        ~Limit() { av_max_alloc(INT_MAX); }
    };
    struct Row {
        const char* what;
        bool beforeFirstFrame;
        DrawPath path;
    } rows[] = {
        {"the decoder's frames", true, DrawPath::None},
        {"the scaler's picture", false, DrawPath::Failed},
    };
    // The first row sets the cap before any frame is decoded, so there is nothing to draw and the
    // path is None. The second sets it after the first frame, so decoding works and only the
    // scaled picture cannot be had, which gives Failed.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        auto p = mustOpen(movieFixtures().big);  // frames of 320x240, 230 KB
        ASSERT_TRUE(p);
        p->dropSound();  // its small frames alone would keep the movie going
        std::optional<Limit> limit;
        if (row.beforeFirstFrame) limit.emplace();
        p->start(0);
        p->advance(0);
        if (!row.beforeFirstFrame) {
            ASSERT_TRUE(p->hasFrame());
            limit.emplace();
        }
        host::Framebuffer fb(640, 480);
        // 500x400 is not a whole multiple of 320x240, so this draw needs the scaler. A box of
        // whole multiples would not exercise the failure.
        EXPECT_EQ(p->draw(fb, Box{0, 0, 500, 400}), row.path);
        EXPECT_TRUE(p->damaged());
        EXPECT_EQ(p->currentTime(100), p->info().duration) << "the movie ends at once";
        EXPECT_FALSE(p->nextFrameDue().has_value());
        // An empty box makes every pixel count as outside: a failed draw must leave the buffer
        // untouched.
        expectOnlyBox(fb, Box{}, [](int, int) { return 0u; });
    }
}

// No memory to open with: the movie is refused for that, not as a file that
// is no movie.
TEST(MovieOpen, AnOpenWithoutMemoryIsRefusedForWantOfIt) {
    struct Limit {  // FFmpeg's allocations larger than 1 KB fail
        Limit() { av_max_alloc(1 << 10); }
        ~Limit() { av_max_alloc(INT_MAX); }
    };
    const auto& f = movieFixtures();
    for (const std::string& path : {f.ten, f.big}) {
        OpenResult r = OpenResult::Ok;
        std::unique_ptr<Player> p;
        {
            Limit limit;
            p = Player::open(path, r);
        }
        EXPECT_EQ(r, OpenResult::OutOfMemory) << path;
        EXPECT_FALSE(p) << path;
        EXPECT_STREQ(describe(r), "out of memory");
        EXPECT_TRUE(mustOpen(path)) << "with memory again";
    }
}

// No thread to decode on (here the process may have no more threads than
// it has, a limit that holds for users other than root): the movie ends at
// once, failed for want of memory, and nothing waits for its pictures.
TEST(MovieEngine, AMovieWithNoThreadToDecodeOnEnds) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to run the case as another user";
    ISOLATED({
        auto p = mustOpen(movieFixtures().ten);
        ASSERT_TRUE(p);
        p->dropSound();
        ASSERT_EQ(setresgid(65534, 65534, 65534), 0);
        ASSERT_EQ(setresuid(65534, 65534, 65534), 0);
        rlimit was{};
        ASSERT_EQ(getrlimit(RLIMIT_NPROC, &was), 0);
        rlimit one = was;
        one.rlim_cur = 1;  // this process alone
        ASSERT_EQ(setrlimit(RLIMIT_NPROC, &one), 0);
        p->start(0);
        p->advance(0);
        setrlimit(RLIMIT_NPROC, &was);
        EXPECT_TRUE(p->failed());
        EXPECT_TRUE(p->damaged());
        EXPECT_FALSE(p->hasFrame());
        EXPECT_EQ(p->currentTime(100), p->info().duration) << "the movie ends at once";
        EXPECT_FALSE(p->nextFrameDue().has_value());
    });
}

TEST(MovieEngine, ShowsTheFrameDueAtTheClock) {
    const auto& f = movieFixtures();
    auto p = mustOpen(f.small);
    ASSERT_TRUE(p);
    p->preroll();
    p->start(100);
    EXPECT_EQ(p->nextFrameDue(), std::optional<uint32_t>(100));
    // 200 ms a frame; the last one stays after the end.
    struct Row {
        uint32_t at;
        int frame;
    } rows[] = {{100, 0}, {299, 0}, {300, 1}, {550, 2}, {950, 4}, {5000, 4}};
    Box box{10, 20, 10 + 64, 20 + 48};
    for (const auto& row : rows) {
        host::Framebuffer fb(640, 480);
        p->advance(row.at);
        EXPECT_EQ(p->draw(fb, box), DrawPath::Copy);
        expectOnlyBox(fb, box, [&](int x, int y) { return demo::patternPixel(f.smallPlan, row.frame, x, y); });
    }
    EXPECT_FALSE(p->nextFrameDue().has_value());
}

TEST(MovieEngine, DrawsIntoItsBoxByTheCheapestExactPath) {
    const auto& f = movieFixtures();
    auto p = mustOpen(f.small);
    ASSERT_TRUE(p);
    p->start(0);
    p->advance(0);
    auto pattern = [&](int x, int y) { return demo::patternPixel(f.smallPlan, 0, x, y); };
    auto anyColour = [](int, int) { return 0u; };
    struct Row {
        const char* what;
        Box box;
        DrawPath path;
        std::function<uint32_t(int, int)> inside;  // nullptr: only "not black" is checked
    } rows[] = {
        {"same size", {100, 50, 164, 98}, DrawPath::Copy, pattern},
        {"double", {0, 0, 128, 96}, DrawPath::Replicate, [&](int x, int y) { return pattern(x / 2, y / 2); }},
        {"three wide, two high",
         {5, 5, 197, 101},
         DrawPath::Replicate,
         [&](int x, int y) { return pattern(x / 3, y / 2); }},
        {"one and a half", {0, 0, 96, 72}, DrawPath::Scale, nullptr},
        {"off the top left", {-10, -20, 54, 28}, DrawPath::Copy, pattern},
        {"double off the bottom right",
         {600, 440, 728, 536},
         DrawPath::Replicate,
         [&](int x, int y) { return pattern(x / 2, y / 2); }},
        {"scaled off the right", {620, 0, 716, 72}, DrawPath::Scale, nullptr},
        {"wholly off screen", {700, 0, 764, 48}, DrawPath::None, anyColour},
        {"empty", {10, 10, 10, 60}, DrawPath::None, anyColour},
        {"huge, mostly off screen: nearest pixel",
         {-30000, -30000, 30000, 30000},
         DrawPath::Scale,
         [&](int x, int y) { return pattern(int(int64_t(x) * 64 / 60000), int(int64_t(y) * 48 / 60000)); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        host::Framebuffer fb(640, 480);
        EXPECT_EQ(p->draw(fb, row.box), row.path);
        if (row.path == DrawPath::None) {
            expectOnlyBox(fb, Box{}, anyColour);
            continue;
        }
        Box visible{std::max(row.box.left, 0), std::max(row.box.top, 0), std::min(row.box.right, 640),
                    std::min(row.box.bottom, 480)};
        if (row.inside) {
            expectOnlyBox(fb, visible, [&](int x, int y) {
                return row.inside(x + visible.left - row.box.left, y + visible.top - row.box.top);
            });
            continue;
        }
        // Scaled: every pixel of the pattern has colour, nothing outside
        // does, and where the source is flat the colour is the source's.
        int black = 0, spill = 0, off = 0, flat = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                bool in = x >= visible.left && x < visible.right && y >= visible.top && y < visible.bottom;
                uint32_t v = fb.at(x, y);
                if (!in) {
                    spill += v != 0;
                    continue;
                }
                black += v == 0 || v > 0xFFFFFF;
                int sx = int(int64_t(x - row.box.left) * 64 / row.box.width());
                int sy = int(int64_t(y - row.box.top) * 48 / row.box.height());
                uint32_t c = pattern(sx, sy);
                bool uniform = true;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        uniform = uniform && pattern(std::clamp(sx + dx, 0, 63), std::clamp(sy + dy, 0, 47)) == c;
                if (!uniform) continue;
                ++flat;
                for (int shift : {0, 8, 16})
                    if (std::abs(int((v >> shift) & 0xFF) - int((c >> shift) & 0xFF)) > 3) {
                        ++off;
                        break;
                    }
            }
        EXPECT_EQ(black, 0);
        EXPECT_EQ(spill, 0);
        EXPECT_GT(flat, 100);
        EXPECT_EQ(off, 0) << "of " << flat << " pixels in flat areas";
    }
}

TEST(MovieEngine, SoundFollowsTheClockScaledByTheGain) {
    const auto& f = movieFixtures();
    const std::vector<int16_t> source = demo::patternSound(f.bigPlan);
    ASSERT_EQ(source.size(), 44100u * 2);
    struct Row {
        const char* what;
        Gain gain;
        std::function<bool(int16_t src, int16_t got, bool right)> ok;
    } rows[] = {
        {"full", Gain{0x0100, 0xFFFF, 0xFFFF}, [](int16_t s, int16_t g, bool) { return s == g; }},
        {"half left, quarter right", Gain{0x0100, 0x8000, 0x4000},
         [](int16_t s, int16_t g, bool right) { return std::abs((right ? 4 : 2) * g - s) <= (right ? 4 : 2); }},
        {"movie volume half", Gain{0x0080, 0xFFFF, 0xFFFF},
         [](int16_t s, int16_t g, bool) { return std::abs(2 * g - s) <= 2; }},
        {"silent volume", Gain{0, 0xFFFF, 0xFFFF}, [](int16_t, int16_t g, bool) { return g == 0; }},
        {"negative volume is silent", Gain{-0x0100, 0xFFFF, 0xFFFF}, [](int16_t, int16_t g, bool) { return g == 0; }},
        {"device off", Gain{0x0100, 0, 0}, [](int16_t, int16_t g, bool) { return g == 0; }},
        {"louder than full saturates", Gain{0x7FFF, 0xFFFF, 0xFFFF},
         [](int16_t s, int16_t g, bool) {
             int64_t loud = int64_t(s) * 0x7FFF / 0x100;
             return std::abs(g - std::clamp<int64_t>(loud, -32768, 32767)) <= 1;
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        auto p = mustOpen(f.big);
        ASSERT_TRUE(p);
        p->setSoundOutput(44100, 2);
        std::vector<int16_t> out;
        p->takeSound(0, 250, row.gain, out);
        EXPECT_TRUE(out.empty()) << "nothing before the start";
        p->start(0);
        p->takeSound(0, 250, row.gain, out);
        EXPECT_EQ(out.size(), 250u * 44100 / 1000 * 2);
        p->takeSound(500, 250, row.gain, out);
        EXPECT_EQ(out.size(), 750u * 44100 / 1000 * 2);
        p->takeSound(60000, 250, row.gain, out);
        ASSERT_EQ(out.size(), source.size()) << "never past the duration";
        EXPECT_TRUE(p->soundComplete());
        int bad = 0;
        for (size_t i = 0; i < out.size(); ++i)
            if (!row.ok(source[i], out[i], i % 2 == 1) && bad++ < 5)
                ADD_FAILURE() << "sample " << i << ": " << source[i] << " became " << out[i];
        EXPECT_EQ(bad, 0);
    }
}

TEST(MovieEngine, SoundIsResampledToTheOutputRate) {
    auto p = mustOpen(movieFixtures().ten);  // 11025 Hz mono
    ASSERT_TRUE(p);
    p->setSoundOutput(22050, 2);
    p->start(0);
    std::vector<int16_t> out;
    // Runs a second past the ten-second end so that the tail is collected too. The exact count
    // below then shows that resampling neither drops nor adds samples.
    for (uint32_t t = 0; t <= 11000; t += 100) p->takeSound(t, 250, Gain{}, out);
    EXPECT_EQ(out.size(), 10u * 22050 * 2);
    int16_t peak = 0;
    for (int16_t s : out) peak = std::max<int16_t>(peak, int16_t(std::abs(s)));
    EXPECT_GT(peak, 4000) << "the chord is there";
    for (size_t i = 0; i + 1 < out.size(); i += 2) ASSERT_EQ(out[i], out[i + 1]) << "mono on both sides";
}

TEST(DemoDisc, WritesTheCatalogueAndPlayableMovies) {
    qms::test::TempDir dir;
    std::string error;
    ASSERT_TRUE(demo::writeDemoDisc(dir.str(), error)) << error;
    std::string cat = dir.read("QMMV.SD");
    auto list = demo::demoDiscMovies();
    ASSERT_GE(list.size(), 4u);
    EXPECT_NE(cat.find("[Define]\r\nNumMovie=" + std::to_string(list.size()) + "\r\n"), std::string::npos);
    // The catalogue uses CRLF line ends, and these strings match them literally, so writing plain
    // newlines would break the test.
    EXPECT_NE(cat.find("[Movie-2]\r\nSTime=9\r\nETime=17\r\n"), std::string::npos);
    std::set<std::string> video, sound;
    for (size_t i = 1; i <= list.size(); ++i) {
        char name[32];
        // File numbers start at 1 and are padded to three digits, so the first movie is
        // MOVIE/001.MOV.
        std::snprintf(name, sizeof name, "MOVIE/%03zu.MOV", i);
        auto p = mustOpen((dir.path() / name).string());
        ASSERT_TRUE(p) << name;
        EXPECT_EQ(p->info().timeScale, 600u) << name;
        EXPECT_GT(p->info().duration, 600u) << name;
        EXPECT_TRUE(p->info().hasSound) << name;
        video.insert(p->info().videoCodec);
        sound.insert(p->info().soundCodec);
    }
    // Codecs are gathered over the whole disc first, as no single movie has to use a particular
    // one; the disc as a whole must offer this variety.
    for (const char* c : {"cinepak", "rpza", "qtrle"}) EXPECT_TRUE(video.count(c)) << c;
    EXPECT_TRUE(sound.count("adpcm_ima_qt"));
    EXPECT_TRUE(sound.count("pcm_u8") || sound.count("pcm_s16be"));
}

// Writes the fixtures twice into separate folders and compares bytes, so anything that varies
// between runs, such as a current date in a header, would fail here.
TEST(DemoDisc, TestFixturesAreTheSameEveryTime) {
    qms::test::TempDir a, b;
    std::string error;
    ASSERT_TRUE(demo::writeTestFixtures(a.str(), error)) << error;
    ASSERT_TRUE(demo::writeTestFixtures(b.str(), error)) << error;
    for (const char* name : {"TEN.MOV", "BIG.MOV", "NOVIDEO.MOV", "TRUNC.MOV", "NOTMOVIE.MOV"}) {
        std::string bytes = a.read(name);
        // The size check keeps two empty files from passing as equal.
        EXPECT_GT(bytes.size(), 1000u) << name;
        EXPECT_EQ(bytes, b.read(name)) << name;
    }
    auto ten = mustOpen((a.path() / "TEN.MOV").string());
    ASSERT_TRUE(ten);
    EXPECT_EQ(ten->info().duration, 6000u);
}
