// SPDX-License-Identifier: GPL-3.0-or-later
// Generated movies in the codecs of 1990s QuickTime discs: the demo disc that
// the build makes, and the small movies the tests and the fuzz seeds use.
// Everything here is deterministic: the same plan gives the same bytes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace qms::movies::demo {

enum class Video { None, Cinepak, AppleVideo, Animation, Graphics, Raw };
enum class Sound { None, PcmU8, PcmS16be, Ima4 };

struct MoviePlan {
    Video video = Video::Animation;
    int width = 160;
    int height = 120;
    int frames = 10;
    int frameUnits = 60;  // length of one frame in 1/600 s
    Sound sound = Sound::None;
    int sampleRate = 22050;
    int channels = 1;
    double soundSeconds = -1;  // < 0: as long as the video
    int pattern = 0;           // picks the colours and the motion
    bool moovFirst = true;     // movie header before the media data
};

// The colour (0x00RRGGBB) of pixel (x, y) in frame `n` of the plan's
// pattern, as it goes into the encoder.
uint32_t patternPixel(const MoviePlan& plan, int n, int x, int y);
// The sound as it goes into the encoder: interleaved 16-bit samples.
std::vector<int16_t> patternSound(const MoviePlan& plan);

// Writes one movie. On failure returns false with a reason in `error`.
bool writeMovie(const std::string& path, const MoviePlan& plan, std::string& error);

// The movies of the demo disc, in disc order (MOVIE\001.MOV onwards).
std::vector<MoviePlan> demoDiscMovies();
// Writes `dir`/QMMV.SD and `dir`/MOVIE/001.MOV ... for demoDiscMovies().
bool writeDemoDisc(const std::string& dir, std::string& error);

// Small movies for tests of the saver and the movie layer, written into
// `dir`: TEN.MOV (10 s, time scale 600), BIG.MOV (320x240), NOVIDEO.MOV
// (sound only), TRUNC.MOV (cut short), NOTMOVIE.MOV (plain text).
bool writeTestFixtures(const std::string& dir, std::string& error);

// Tiny movies (a few KB each) as seeds for the movie fuzz target.
bool writeFuzzSeeds(const std::string& dir, std::string& error);

}  // namespace qms::movies::demo
