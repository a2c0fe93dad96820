/*
 * Plays real movie files through the toolbox calls in the order a saver makes them, and checks
 * what comes out on a simulated screen, sound device and trace. Each test gets a world with a
 * virtual clock and a topmost 640x480 window, whose procedure hands messages to the controller
 * held in a global. A test calls start, then play, then runUntil, which alone moves the clock
 * while it dispatches messages. Pictures, times and sound samples are then compared with values
 * worked out from the movie specs. The global outlives a test, so it is set back to 0 before a
 * window is made or destroyed.
 */
#include "movies/toolbox.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "movie_fixtures.h"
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
        // CreateWindowEx below already sends messages to testProc, which must not pass on a
        // controller left by the test before.
        gController = 0;
        world.context->trace().enable("movie");
        world.context->trace().enable("wave");
        // Drive E: is the fixtures' temporary folder, so E:\MOVIE\TEN.MOV is the TEN.MOV written
        // there. The first call of movieFixtures in the run also encodes the movies.
        world.windir.write("drives.ini", "[Drives]\r\nE=cdrom," + movieFixtures().dir.str() + "\r\n");
        WNDCLASS wc{};
        wc.lpfnWndProc = testProc;
        wc.lpszClassName = "QmsMovieTest";
        ASSERT_TRUE(RegisterClass(&wc));
        hwnd = CreateWindowEx(WS_EX_TOPMOST, "QmsMovieTest", "", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, 0,
                              0, 0, nullptr);
        ASSERT_NE(hwnd, 0);
    }
    void TearDown() override {
        // Cleared first because DestroyWindow still sends messages through testProc. QTTerminate
        // runs here even when the test has already called it, so a second call has to be harmless.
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

// Paths match without regard to case, and an unknown drive counts as a missing file. A movie with
// sound only, or one that lost its header to the cut, is no movie; one with a whole header opens
// although half its data is gone.
TEST_F(Toolbox, OpenMovieFileResults) {
    start();
    struct Row {
        const char* path;
        OSErr want;
    } rows[] = {
        {"E:\\MOVIE\\TEN.MOV", noErr},           {"e:\\movie\\ten.mov", noErr},
        {"E:\\MOVIE\\NONE.MOV", fnfErr},         {"Q:\\MOVIE\\TEN.MOV", fnfErr},
        {"E:\\MOVIE\\NOTMOVIE.MOV", noMovieFound}, {"E:\\MOVIE\\NOVIDEO.MOV", noMovieFound},
        {"E:\\MOVIE\\LOST.MOV", noMovieFound},   {"E:\\MOVIE\\CUT.MOV", noErr},
    };
    for (const auto& row : rows) {
        // Starts at -1, so a failed open must really write 0 and a good one a reference other than
        // 0.
        MovieFile ref = -1;
        EXPECT_EQ(OpenMovieFile(row.path, &ref, 0), row.want) << row.path;
        EXPECT_EQ(ref != 0, row.want == noErr) << row.path;
        if (ref) {
            EXPECT_EQ(CloseMovieFile(ref), noErr);
        }
    }
    // -43 is fnfErr and -2048 is noMovieFound, as the trace writes them.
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
        // Wiped for each row, since pixels left from the row before would count as mismatches
        // outside the box.
        world.host.fb.pixels.assign(world.host.fb.pixels.size(), 0);
        uint32_t t0 = world.host.now;
        Movie movie = play("E:\\MOVIE\\BIG.MOV", row.box);
        RECT natural{};
        GetMovieBox(movie, &natural);
        EXPECT_EQ(natural.right, 320);
        EXPECT_EQ(natural.bottom, 240);
        // 12 frames of 50/600 s: frame n is due at ceil(n * 83.33) ms.
        for (int frame : {0, 1, 5, 11}) {
            // Adding 2 before the division by 3 rounds up: frame 5 is due at 416.67 ms, and (1250
            // + 2) / 3 gives 417.
            runUntil(t0 + uint32_t((frame * 250 + 2) / 3));
            EXPECT_EQ(mismatches(row.box,
                                 [&](int x, int y) {
                                     // At scale 2, screen columns 0 and 1 both show source column
                                     // 0. The movie is lossless, so the colours must be equal, not
                                     // just close.
                                     return movies::demo::patternPixel(f.bigSpec, frame, x / row.scale,
                                                                       y / row.scale);
                                 }),
                      0)
                << "frame " << frame;
        }
        // Painted over: the controller draws its frame again.
        runUntil(t0 + 2000);
        // The movie lasts 1 s, so at 2000 ms no new frame is due and only the repaint can bring
        // frame 11 back.
        world.host.fb.pixels.assign(world.host.fb.pixels.size(), 0);
        InvalidateRect(hwnd, nullptr, TRUE);
        runUntil(t0 + 2010);
        EXPECT_EQ(mismatches(row.box,
                             [&](int x, int y) {
                                 return movies::demo::patternPixel(f.bigSpec, 11, x / row.scale, y / row.scale);
                             }),
                  0);
        // Controller before movie, the reverse of the order in the first test; both have to work.
        DisposeMovieController(gController);
        gController = 0;
        DisposeMovie(movie);
    }
    // Flags 11 is mcTopLeftMovie (1) + mcScaleMovieToFit (2) + mcNotVisible (8). This line comes
    // from the first row, the pixel repeat below from the second.
    EXPECT_NE(world.traceText.find("movie: NewMovieController movie 1, box (160, 120, 480, 360), flags 11"),
              std::string::npos)
        << world.traceText;
    EXPECT_NE(world.traceText.find("into (0, 0, 640, 480) by pixel repeat"), std::string::npos);
    EXPECT_NE(world.traceText.find("plays movie 1, rate 0x00010000"), std::string::npos);
}

TEST_F(Toolbox, SoundPlaysAtTheMovieVolumeTimesTheWaveOutVolume) {
    const std::vector<int16_t> source = movies::demo::patternSound(movieFixtures().bigSpec);
    struct Row {
        DWORD wave;
        int divisor;  // expected share of the source, per channel (left, right)
        // The low word of the volume is the left channel, the high word the right: 0x40008000
        // gives left 0x8000, a half, and right 0x4000, a quarter.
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
        // Counted in left and right pairs: after 500 ms at least 22050 must have been handed over,
        // and at most 39690, which is 400 ms ahead.
        EXPECT_GE(queued, 500u * 44100 / 1000);
        EXPECT_LE(queued, 900u * 44100 / 1000);
        runUntil(t0 + 3000);
        ASSERT_TRUE(world.host.sound.opened);
        EXPECT_EQ(world.host.sound.rate, 44100);
        EXPECT_EQ(world.host.sound.channels, 2);
        const auto& got = world.host.sound.samples;
        // Equal sizes mean the sound came out once and whole, with no padding; the loop below also
        // relies on it to index both.
        ASSERT_EQ(got.size(), source.size());
        int bad = 0;
        for (size_t i = 0; i < got.size(); ++i) {
            int d = i % 2 ? row.divisorRight : row.divisor;
            // Scaling back by d also multiplies the rounding, so one output level of error is
            // allowed: 1001 halved to 500 comes back as 1000, within 2.
            if (std::abs(got[i] * d - source[i]) > d) ++bad;
        }
        EXPECT_EQ(bad, 0);
        // Neither movie nor controller is disposed in this test, so QTTerminate alone has to close
        // the device.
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
