// SPDX-License-Identifier: GPL-3.0-or-later
#include "movies/toolbox.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "movie_fixtures.h"
#include "support/shaped_movies.h"
#include "movies/demo_encoder.h"
#include "win/win16.h"

using namespace qms;
using qms::test::movieFixtures;

namespace {

// The window offers every message to the controller first, as the saver does.
MovieController gController = 0;

// The controller's answer is ignored, so DefWindowProc sees the message even when the controller
// has used it. WM_ERASEBKGND is answered with 1, which reports the background as already erased.
LRESULT testProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    MCIsPlayerMessage(gController, hwnd, msg, wParam, lParam);
    if (msg == WM_ERASEBKGND) return 1;
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

class Toolbox : public ::testing::Test {
protected:
    void SetUp() override {
        gController = 0;
        world.context->trace().enable("movie");
        world.context->trace().enable("wave");
        world.windir.write("drives.ini", "[Drives]\r\nE=cdrom," + movieFixtures().dir.str() + "\r\n");
        WNDCLASS wc{};
        wc.lpfnWndProc = testProc;
        wc.lpszClassName = "QmsMovieTest";
        ASSERT_TRUE(RegisterClass(&wc));
        hwnd = CreateWindowEx(WS_EX_TOPMOST, "QmsMovieTest", "", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, 0, 0, 0,
                              nullptr);
        ASSERT_NE(hwnd, 0);
    }
    void TearDown() override {
        gController = 0;
        DestroyWindow(hwnd);
        QTTerminate();
    }

    // A failed ASSERT leaves only this helper, not the test that called it; the test body runs on
    // and reports its own failures too.
    void start() {
        ASSERT_EQ(QTInitialize(nullptr), noErr);
        ASSERT_EQ(EnterMovies(), noErr);
    }

    // The saver's steps from the open to the play; returns the movie.
    Movie play(const char* dosPath, RECT box) {
        // The file is closed as soon as the movie is made from it, so everything after this has to
        // work without the file reference.
        MovieFile ref = 0;
        EXPECT_EQ(OpenMovieFile(dosPath, &ref, 0), noErr) << dosPath;
        Movie movie = 0;
        NewMovieFromFile(&movie, ref, nullptr, nullptr, 0, nullptr);
        CloseMovieFile(ref);
        EXPECT_NE(movie, 0u);
        // testProc reads this global, so the controller begins to receive window messages with the
        // next one dispatched.
        gController = NewMovieController(movie, &box, mcTopLeftMovie | mcScaleMovieToFit | mcNotVisible, hwnd);
        EXPECT_NE(gController, 0u);
        MCActivate(gController, hwnd, FALSE);
        MCSetVisible(gController, FALSE);
        SetMovieActive(movie, TRUE);
        INT volume = GetMoviePreferredVolume(movie);
        // The two actions take their parameter differently: the volume goes by address, the play
        // rate as a value cast to a pointer. fixed1 is 0x00010000, normal speed.
        MCDoAction(gController, mcActionSetVolume, &volume);
        PrerollMovie(movie, 0, fixed1);
        MCDoAction(gController, mcActionPlay, reinterpret_cast<void*>(intptr_t(fixed1)));
        return movie;
    }

    // Runs the message loop while the virtual clock moves on to `until`.
    void runUntil(uint32_t until) {
        MSG m;
        // The queue is emptied before the clock is compared, so messages due at `until` itself are
        // handled before the return. The clock moves 1 ms at a time, so no due time is jumped
        // over. If `until` has already passed, the queue is still emptied once.
        for (;;) {
            while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchMessage(&m);
            if (world.host.now >= until) return;
            ++world.host.now;
        }
    }

    uint32_t pixel(int x, int y) const { return world.host.fb.at(x, y); }

    // The whole screen: `inside` within the box, black elsewhere.
    int mismatches(RECT box, const std::function<uint32_t(int, int)>& inside) const {
        // Counts wrong pixels over all 640x480. The right and bottom edges lie outside the box,
        // and `inside` gets coordinates counted from the box's corner. With an empty box it is
        // never called, so a null function will do.
        int bad = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                bool in = x >= box.left && x < box.right && y >= box.top && y < box.bottom;
                if (pixel(x, y) != (in ? inside(x - box.left, y - box.top) : 0u)) ++bad;
            }
        return bad;
    }

    // A new fixture object is built for each test, so clock, screen, sound samples and trace text
    // do not carry over.
    qms::test::TestWorld world;
    HWND hwnd = 0;
};

}  // namespace

TEST_F(Toolbox, HarmlessBeforeTheStartAndAfterTheEnd) {
    // Starts at 7 so that the check for 0 below proves the refused open cleared it.
    MovieFile ref = 7;
    EXPECT_EQ(MCIsPlayerMessage(0, hwnd, WM_PAINT, 0, 0), FALSE);
    EXPECT_EQ(MCIsPlayerMessage(3, hwnd, WM_TIMER, 0, 0), FALSE);
    EXPECT_EQ(OpenMovieFile("E:\\MOVIE\\TEN.MOV", &ref, 0), movieToolboxUninitialized);
    EXPECT_EQ(ref, 0);
    EXPECT_EQ(GetMovieDuration(1), 0u);
    EXPECT_EQ(MCGetCurrentTime(1, nullptr), 0u);
    ExitMovies();
    QTTerminate();

    start();
    Movie movie = play("E:\\MOVIE\\TEN.MOV", RECT{0, 0, 160, 120});
    runUntil(100);
    // The saver's end: movie, then controller, then the toolbox.
    DisposeMovie(movie);
    // The controller outlives its movie here, and gController keeps its value even after the
    // controller is disposed. The messages that follow therefore carry a stale handle, which must
    // be declined.
    EXPECT_EQ(MCIsPlayerMessage(gController, hwnd, WM_PAINT, 0, 0), FALSE);
    DisposeMovieController(gController);
    ExitMovies();
    QTTerminate();
    EXPECT_EQ(MCIsPlayerMessage(gController, hwnd, WM_TIMER, 0, 0), FALSE);
    EXPECT_EQ(GetMovieTimeScale(movie), 0);
    // The screen is wiped and the clock run on past further frame times of this movie, one a
    // second, so a timer left behind would show up as pixels that are not black.
    world.host.fb.pixels.assign(world.host.fb.pixels.size(), 0);
    runUntil(3000);
    EXPECT_EQ(mismatches(RECT{}, nullptr), 0) << "nothing drawn after the end";
}

// A failed QTInitialize makes EnterMovies fail as well, and without EnterMovies no file opens.
// Each row ends with ExitMovies and QTTerminate, after a failed start too, so that the next row
// begins from nothing.
TEST_F(Toolbox, StartFaults) {
    struct Row {
        const char* fault;
        bool initFails;
        bool enterFails;
    } rows[] = {{"", false, false}, {"no-init", true, true}, {"no-enter", false, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fault);
        world.host.fault = row.fault;
        EXPECT_EQ(QTInitialize(nullptr) != 0, row.initFails);
        EXPECT_EQ(EnterMovies() != 0, row.enterFails);
        MovieFile ref = 0;
        EXPECT_EQ(OpenMovieFile("E:\\MOVIE\\TEN.MOV", &ref, 0) == noErr, !row.enterFails);
        ExitMovies();
        QTTerminate();
    }
}

TEST_F(Toolbox, OpenMovieFileResults) {
    start();
    struct Row {
        const char* path;
        OSErr want;
    } rows[] = {
        {"E:\\MOVIE\\TEN.MOV", noErr},
        {"e:\\movie\\ten.mov", noErr},
        {"E:\\MOVIE\\NONE.MOV", fnfErr},
        {"Q:\\MOVIE\\TEN.MOV", fnfErr},
        {"E:\\MOVIE\\NOTMOVIE.MOV", noMovieFound},
        {"E:\\MOVIE\\NOVIDEO.MOV", noMovieFound},
        {"E:\\MOVIE\\LOST.MOV", noMovieFound},
        {"E:\\MOVIE\\CUT.MOV", noErr},
    };
    for (const auto& row : rows) {
        MovieFile ref = -1;
        EXPECT_EQ(OpenMovieFile(row.path, &ref, 0), row.want) << row.path;
        EXPECT_EQ(ref != 0, row.want == noErr) << row.path;
        if (ref) {
            EXPECT_EQ(CloseMovieFile(ref), noErr);
        }
    }
    EXPECT_NE(world.traceText.find("movie: OpenMovieFile \"E:\\MOVIE\\NONE.MOV\" = -43"), std::string::npos)
        << world.traceText;
    EXPECT_NE(world.traceText.find("movie: OpenMovieFile \"E:\\MOVIE\\NOTMOVIE.MOV\" = -2048"), std::string::npos);
    EXPECT_EQ(OpenMovieFile("E:\\MOVIE\\TEN.MOV", nullptr, 0), paramErr);
}

TEST_F(Toolbox, TenSecondMovieKeepsTimeInItsOwnUnits) {
    start();
    // A start away from 0 shows that movie time counts from the play, not from the clock. At 3500
    // the movie has run 2500 ms, and 2500 * 600 / 1000 = 1500 units. At 10999 it is 5999.4,
    // rounded down to 5999; from 11000 on it stays at the duration, 6000.
    world.host.now = 1000;
    Movie movie = play("E:\\MOVIE\\TEN.MOV", RECT{240, 180, 400, 300});
    EXPECT_EQ(GetMovieTimeScale(movie), 600);
    EXPECT_EQ(GetMovieDuration(movie), 6000u);
    struct Row {
        uint32_t at;
        TimeValue want;
    } rows[] = {{3500, 1500}, {6000, 3000}, {8500, 4500}, {10999, 5999}, {12000, 6000}, {20000, 6000}};
    for (const auto& row : rows) {
        runUntil(row.at);
        EXPECT_EQ(MCGetCurrentTime(gController, nullptr), row.want) << "at " << row.at;
    }
    DWORD scale = 0;
    MCGetCurrentTime(gController, &scale);
    EXPECT_EQ(scale, 600u);
    EXPECT_NE(world.traceText.find("movie: MCGetCurrentTime controller 1 = 4500 of 6000"), std::string::npos);
}

TEST_F(Toolbox, FramesAreDrawnIntoTheBoxThroughMessagesAlone) {
    const auto& f = movieFixtures();
    start();
    // The centred placement of a 320x240 movie, then double size.
    struct Row {
        RECT box;
        int scale;
    } rows[] = {{RECT{160, 120, 480, 360}, 1}, {RECT{0, 0, 640, 480}, 2}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.scale);
        world.host.fb.pixels.assign(world.host.fb.pixels.size(), 0);
        uint32_t t0 = world.host.now;
        Movie movie = play("E:\\MOVIE\\BIG.MOV", row.box);
        RECT natural{};
        GetMovieBox(movie, &natural);
        EXPECT_EQ(natural.right, 320);
        EXPECT_EQ(natural.bottom, 240);
        // 12 frames of 50/600 s: frame n is due at ceil(n * 83.33) ms.
        for (int frame : {0, 1, 5, 11}) {
            runUntil(t0 + uint32_t((frame * 250 + 2) / 3));
            EXPECT_EQ(mismatches(row.box,
                                 [&](int x, int y) {
                                     return movies::demo::patternPixel(f.bigPlan, frame, x / row.scale,
                                                                       y / row.scale);
                                 }),
                      0)
                << "frame " << frame;
        }
        // Painted over: the controller draws its frame again.
        runUntil(t0 + 2000);
        world.host.fb.pixels.assign(world.host.fb.pixels.size(), 0);
        InvalidateRect(hwnd, nullptr, TRUE);
        runUntil(t0 + 2010);
        EXPECT_EQ(mismatches(row.box,
                             [&](int x, int y) {
                                 return movies::demo::patternPixel(f.bigPlan, 11, x / row.scale, y / row.scale);
                             }),
                  0);
        DisposeMovieController(gController);
        gController = 0;
        DisposeMovie(movie);
    }
    EXPECT_NE(world.traceText.find("movie: NewMovieController movie 1, box (160, 120, 480, 360), flags 11"),
              std::string::npos)
        << world.traceText;
    EXPECT_NE(world.traceText.find("into (0, 0, 640, 480) by pixel repeat"), std::string::npos);
    EXPECT_NE(world.traceText.find("plays movie 1, rate 0x00010000"), std::string::npos);
}

TEST_F(Toolbox, SoundPlaysAtTheMovieVolumeTimesTheWaveOutVolume) {
    const std::vector<int16_t> source = movies::demo::patternSound(movieFixtures().bigPlan);
    struct Row {
        DWORD wave;
        int divisor;  // expected share of the source, per channel (left, right)
        int divisorRight;
    } rows[] = {{0xFFFFFFFF, 1, 1}, {0x40008000, 2, 4}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.wave);
        start();
        world.host.sound.samples.clear();
        waveOutSetVolume(0, row.wave);
        uint32_t t0 = world.host.now;
        play("E:\\MOVIE\\BIG.MOV", RECT{0, 0, 320, 240});
        runUntil(t0 + 500);
        // Queued ahead of the clock, never far.
        size_t queued = world.host.sound.samples.size() / 2;
        EXPECT_GE(queued, 500u * 44100 / 1000);
        EXPECT_LE(queued, 900u * 44100 / 1000);
        runUntil(t0 + 3000);
        ASSERT_TRUE(world.host.sound.opened);
        EXPECT_EQ(world.host.sound.rate, 44100);
        EXPECT_EQ(world.host.sound.channels, 2);
        const auto& got = world.host.sound.samples;
        ASSERT_EQ(got.size(), source.size());
        int bad = 0;
        for (size_t i = 0; i < got.size(); ++i) {
            int d = i % 2 ? row.divisorRight : row.divisor;
            if (std::abs(got[i] * d - source[i]) > d) ++bad;
        }
        EXPECT_EQ(bad, 0);
        QTTerminate();
        EXPECT_FALSE(world.host.sound.opened);
    }
}

TEST_F(Toolbox, WithoutASoundDeviceTheMoviePlaysSilently) {
    // Set before the start, so the toolbox never has a device. TEN.MOV does carry sound, and its
    // clock must reach the end without any being played.
    world.host.sound.available = false;
    start();
    play("E:\\MOVIE\\TEN.MOV", RECT{0, 0, 160, 120});
    runUntil(11000);
    EXPECT_EQ(MCGetCurrentTime(gController, nullptr), 6000u);
    EXPECT_TRUE(world.host.sound.samples.empty());
    EXPECT_NE(world.traceText.find("movies play silently"), std::string::npos);
    EXPECT_NE(pixel(80, 60), 0u) << "the picture still plays";
}

TEST_F(Toolbox, CutShortMovieEndsEarly) {
    start();
    play("E:\\MOVIE\\CUT.MOV", RECT{0, 0, 160, 120});
    runUntil(2900);
    // The full 3 s are 1800 units. Playing normally, the movie would stand at 1740 after 2900 ms,
    // so 1800 shows that it jumped to its end when the data ran out.
    EXPECT_EQ(MCGetCurrentTime(gController, nullptr), 1800u) << "ended before its 3 s";
    EXPECT_NE(world.traceText.find("damaged data"), std::string::npos);
}

namespace {

// The quadrants of tests/support/shaped_movies.sh's pictures.
enum Quadrant : uint32_t {
    Red = 0xFF2828,
    Green = 0x28FF28,
    Blue = 0x2828FF,
    Yellow = 0xFFFF28,
};

bool near(uint32_t got, uint32_t want) {
    for (int shift : {0, 8, 16})
        if (std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > 12) return false;
    return true;
}

bool lit(uint32_t p) { return ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) > 60; }

// Shaped movies on drive F: beside the fixtures of E:.
class ShapedToolbox : public Toolbox {
protected:
    void mapDrive(const qms::test::ShapedMovies& m) {
        world.windir.write("drives.ini",
                           "[Drives]\r\nE=cdrom," + movieFixtures().dir.str() + "\r\nF=cdrom," + m.drive() + "\r\n");
    }
    // The screen: lit inside `picture`, black elsewhere; false with the
    // first pixel that is not.
    ::testing::AssertionResult onlyPictureLit(RECT picture) const {
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                bool in = x >= picture.left && x < picture.right && y >= picture.top && y < picture.bottom;
                if (in ? !lit(pixel(x, y)) : pixel(x, y) != 0)
                    return ::testing::AssertionFailure()
                           << "pixel (" << x << ", " << y << ") is " << std::hex << pixel(x, y);
            }
        return ::testing::AssertionSuccess();
    }
    void stop(Movie movie) {
        DisposeMovieController(gController);
        gController = 0;
        DisposeMovie(movie);
    }
};

}  // namespace

TEST_F(ShapedToolbox, TheMovieBoxIsTheShapeItIsShownInTurnedUpright) {
    qms::test::ShapedMovies m{"sar32_27.mp4", "sar40_33.mp4", "sar4_3.mp4", "pasp32_27.mp4", "rot90.mp4",
                              "rot180.mp4",   "rot270.mp4",   "mirror.mp4", "phone.mp4"};
    mapDrive(m);
    start();
    struct Row {
        const char* path;
        int w, h;  // the movie box
        RECT box;  // where it is drawn: of its shape, scaled down to the screen
        uint32_t topLeft, topRight, bottomLeft, bottomRight;
    } rows[] = {
        // Stored: red top left, green top right, blue bottom left, yellow bottom right.
        {"F:\\MOVIE\\SAR32_27.MP4", 853, 480, {0, 0, 640, 360}, Red, Green, Blue, Yellow},
        {"F:\\MOVIE\\SAR40_33.MP4", 873, 480, {0, 0, 582, 320}, Red, Green, Blue, Yellow},
        {"F:\\MOVIE\\SAR4_3.MP4", 1920, 1080, {0, 0, 640, 360}, Red, Green, Blue, Yellow},
        {"F:\\MOVIE\\PASP32_27.MP4", 853, 480, {0, 0, 640, 360}, Red, Green, Blue, Yellow},
        {"F:\\MOVIE\\ROT90.MP4", 180, 320, {0, 0, 180, 320}, Blue, Red, Yellow, Green},
        {"F:\\MOVIE\\ROT180.MP4", 320, 180, {0, 0, 320, 180}, Yellow, Blue, Green, Red},
        {"F:\\MOVIE\\ROT270.MP4", 180, 320, {0, 0, 180, 320}, Green, Yellow, Red, Blue},
        {"F:\\MOVIE\\MIRROR.MP4", 320, 180, {0, 0, 320, 180}, Green, Red, Yellow, Blue},
        {"F:\\MOVIE\\PHONE.MP4", 720, 1280, {0, 0, 240, 426}, Blue, Red, Yellow, Green},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.path);
        world.host.fb.pixels.assign(world.host.fb.pixels.size(), 0);
        Movie movie = play(r.path, r.box);
        RECT natural{};
        GetMovieBox(movie, &natural);
        EXPECT_EQ(natural.left, 0);
        EXPECT_EQ(natural.top, 0);
        EXPECT_EQ(natural.right, r.w);
        EXPECT_EQ(natural.bottom, r.h);
        runUntil(world.host.now + 100);
        EXPECT_TRUE(onlyPictureLit(r.box));
        const int l = r.box.left + 4, t = r.box.top + 4, right = r.box.right - 5, bottom = r.box.bottom - 5;
        EXPECT_TRUE(near(pixel(l, t), r.topLeft)) << std::hex << pixel(l, t);
        EXPECT_TRUE(near(pixel(right, t), r.topRight)) << std::hex << pixel(right, t);
        EXPECT_TRUE(near(pixel(l, bottom), r.bottomLeft)) << std::hex << pixel(l, bottom);
        EXPECT_TRUE(near(pixel(right, bottom), r.bottomRight)) << std::hex << pixel(right, bottom);
        stop(movie);
    }
    EXPECT_NE(world.traceText.find("720x480 h264, shown 853x480, time scale"), std::string::npos);
    EXPECT_NE(world.traceText.find("1280x720 h264, shown 720x1280 turned 90, time scale"), std::string::npos);
}

TEST_F(ShapedToolbox, ScaledToFitKeepsTheShapeCentredWithBlackBesideIt) {
    qms::test::ShapedMovies m{"wide.mp4", "tall.mp4", "square43.mp4", "sar32_27.mp4", "rot90.mp4"};
    mapDrive(m);
    start();
    struct Row {
        const char* path;
        RECT box, picture;
    } rows[] = {
        {"F:\\MOVIE\\WIDE.MP4", {0, 0, 640, 480}, {0, 60, 640, 420}},      // 16:9 in the stage
        {"F:\\MOVIE\\TALL.MP4", {0, 0, 640, 480}, {185, 0, 455, 480}},     // 9:16
        {"F:\\MOVIE\\WIDE.MP4", {320, 0, 640, 240}, {320, 30, 640, 210}},  // a quarter
        {"F:\\MOVIE\\SQUARE43.MP4", {320, 240, 640, 480}, {320, 240, 640, 480}},
        {"F:\\MOVIE\\SAR32_27.MP4", {0, 0, 640, 480}, {0, 60, 640, 420}},  // 853x480 shown
        {"F:\\MOVIE\\ROT90.MP4", {0, 0, 640, 480}, {185, 0, 455, 480}},    // stood up
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.path);
        world.host.fb.pixels.assign(world.host.fb.pixels.size(), 0);
        uint32_t t0 = world.host.now;
        Movie movie = play(r.path, r.box);
        runUntil(t0 + 100);
        EXPECT_TRUE(onlyPictureLit(r.picture));
        // Painted over: the bars are black again with the picture.
        world.host.fb.pixels.assign(world.host.fb.pixels.size(), 0xFFFFFF);
        InvalidateRect(hwnd, nullptr, TRUE);
        runUntil(t0 + 110);
        for (int y = r.box.top; y < r.box.bottom; ++y)
            for (int x = r.box.left; x < r.box.right; ++x)
                if (!(x >= r.picture.left && x < r.picture.right && y >= r.picture.top && y < r.picture.bottom) &&
                    pixel(x, y) != 0) {
                    ADD_FAILURE() << "bar pixel (" << x << ", " << y << ") not black after a repaint";
                    y = r.box.bottom;
                    break;
                }
        stop(movie);
    }
    EXPECT_NE(world.traceText.find("NewMovieController movie 1, box (0, 0, 640, 480), flags 11"), std::string::npos);
    EXPECT_NE(world.traceText.find("draws movie 1 into (0, 60, 640, 420) by copy"), std::string::npos)
        << world.traceText;
}
