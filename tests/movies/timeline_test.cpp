// SPDX-License-Identifier: GPL-3.0-or-later
// When pictures and sound come: from the movie's first timestamp, however
// late the file's timestamps start, and in step with each other.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "movies/engine.h"
#include "support/shaped_movies.h"

using namespace qms;
using namespace qms::movies;

namespace {

constexpr int kRate = 44100;
constexpr uint32_t kFrameMs = 34;  // one frame at 30 a second, rounded up

// What a movie of tests/support/shaped_movies.sh's counter and beeps shows
// and sounds, played against a clock stepped a millisecond at a time.
struct Timeline {
    uint32_t firstPictureMs = UINT32_MAX;  // the tick its first picture showed at
    std::vector<int> frameAt;              // the frame number shown at each tick
    std::vector<uint32_t> beepsMs;         // where each beep starts in the sound
    uint32_t finishedMs = UINT32_MAX;      // the tick its time reached the duration
    MovieInfo info;
};

// The frame number in the top half of the picture: column k white for bit k.
int frameNumber(const host::Framebuffer& fb) {
    int n = 0;
    for (int k = 0; k < 8; ++k)
        if ((fb.at(k * 40 + 20, 60) >> 16) > 128) n |= 1 << k;
    return n;
}

Timeline play(const std::string& path, uint32_t untilMs) {
    Timeline t;
    OpenResult r = OpenResult::NotFound;
    std::unique_ptr<Player> p = Player::open(path, r);
    EXPECT_EQ(r, OpenResult::Ok) << path;
    if (!p) return t;
    t.info = p->info();
    p->setSoundOutput(kRate, 2);
    p->preroll();
    p->start(0);
    host::Framebuffer fb(320, 240);
    std::vector<int16_t> sound;
    int shown = -1;
    uint64_t drawn = 0;
    for (uint32_t now = 0; now <= untilMs; ++now) {
        p->advance(now);
        if (p->hasFrame() && p->frameSerial() != drawn) {
            drawn = p->frameSerial();
            p->draw(fb, Box{0, 0, 320, 240});
            shown = frameNumber(fb);
            if (t.firstPictureMs == UINT32_MAX) t.firstPictureMs = now;
        }
        t.frameAt.push_back(shown);
        p->takeSound(now, 0, Gain{}, sound);
        if (t.finishedMs == UINT32_MAX && p->finished(now)) t.finishedMs = now;
    }
    // A beep starts where the sound is loud after a tenth of a second or
    // more of silence (the beeps are 100 ms long, a second apart).
    size_t quietSince = 0;
    for (size_t i = 0; i < sound.size() / 2; ++i) {
        if (std::abs(sound[2 * i]) < 1000) continue;
        if (t.beepsMs.empty() || i - quietSince > size_t(kRate / 10)) t.beepsMs.push_back(uint32_t(i * 1000 / kRate));
        quietSince = i;
    }
    return t;
}

}  // namespace

TEST(Timeline, AStreamWhoseTimestampsStartLateStartsAtOnceAndStaysInStep) {
    // MPEG-TS: timestamps from about 1.46 s on, the sound's a little before
    // the picture's; beeps at the start of every second, 30 frames a second.
    qms::test::ShapedMovies movies{"late.ts"};
    Timeline t = play(movies.path("late.ts"), 3100);
    EXPECT_LE(t.firstPictureMs, kFrameMs) << "the picture waits for the late timestamps";
    ASSERT_EQ(t.frameAt.size(), 3101u);
    EXPECT_NEAR(t.frameAt[300], 9, 1) << "the frame at 300 ms";
    EXPECT_NEAR(t.frameAt[1500], 45, 1);
    EXPECT_NEAR(t.frameAt[2990], 89, 1) << "the last frames are shown";
    // Each beep comes with the frame of its second.
    ASSERT_EQ(t.beepsMs.size(), 3u);
    for (size_t k = 0; k < t.beepsMs.size(); ++k)
        EXPECT_NEAR(double(t.beepsMs[k]), double(t.firstPictureMs + 1000 * k), kFrameMs) << "beep " << k;
    // The end is the last frame's: 3 s of frames from the first timestamp,
    // and the sound's few milliseconds before it.
    EXPECT_NEAR(double(t.info.duration) * 1000 / t.info.timeScale, 3011, 5);
    EXPECT_NEAR(double(t.finishedMs), 3011, 5);
}

TEST(Timeline, SoundAnEditListDelaysWaitsInSilence) {
    // MP4 whose sound track begins with an empty edit of half a second.
    qms::test::ShapedMovies movies{"delayed.mp4"};
    Timeline t = play(movies.path("delayed.mp4"), 2600);
    EXPECT_EQ(t.firstPictureMs, 0u);
    ASSERT_GE(t.beepsMs.size(), 2u);
    EXPECT_NEAR(double(t.beepsMs[0]), 500, kFrameMs);
    EXPECT_NEAR(double(t.beepsMs[1]), 1500, kFrameMs);
    EXPECT_NEAR(t.frameAt[300], 9, 1);
}
