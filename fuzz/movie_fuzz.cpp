// SPDX-License-Identifier: GPL-3.0-or-later
// Mutated movie files through the movie toolbox as the saver drives it:
// open, make the movie and its controller, play a bounded number of service
// rounds, dispose. Nothing may crash, hang or leak.
//
// Built by hand with:
//   clang++-14 -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -I/work/main \
//     fuzz/movie_fuzz.cpp movies/*.cpp win/*.cpp win/*/*.cpp host/*.cpp -o movie_fuzz \
//     $(pkg-config --cflags --libs libavformat libavcodec libswscale libswresample libavutil \
//       sdl2 SDL2_ttf fontconfig libpng)
//   ./movie_fuzz fuzz/corpus/movie
// (fuzz/run.sh builds it through CMake with -DQMS_FUZZ=ON.) The seeds come
// from `mkdemodisc --fuzz-seeds DIR`.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_host.h"
#include "movies/toolbox.h"
#include "win/win16.h"

namespace {

constexpr int kRounds = 200;
constexpr uint32_t kStepMs = 50;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& dir = qms::fuzz::fuzzFolder("movie_fuzz");
    static bool mapped = [&] {
        std::string ini = "[Drives]\r\nE=cdrom," + dir + "\r\n";
        qms::fuzz::writeFile(dir + "/drives.ini", reinterpret_cast<const uint8_t*>(ini.data()), ini.size());
        return true;
    }();
    (void)mapped;
    qms::fuzz::writeFile(dir + "/F.MOV", data, size);

    // The sound device takes every sample, so the sound path is fuzzed too.
    qms::fuzz::FuzzWorld world(dir, {"movie"}, 320, 240);
    const HWND hwnd = 0x1234;  // no window behind it: the controller only posts to it
    if (QTInitialize(nullptr) != 0 || EnterMovies() != 0) abort();
    UINT service = RegisterWindowMessage("qms.movie.service");

    MovieFile ref = 0;
    if (OpenMovieFile("E:\\F.MOV", &ref, 0) == noErr) {
        Movie movie = 0;
        NewMovieFromFile(&movie, ref, nullptr, nullptr, 0, nullptr);
        CloseMovieFile(ref);
        RECT box{};
        GetMovieBox(movie, &box);
        // Twice the movie's size, placed so that it runs off the screen.
        RECT place{INT(-box.right / 2), 10, INT(box.right * 3 / 2), INT(10 + box.bottom * 2)};
        MovieController mc =
            NewMovieController(movie, &place, mcTopLeftMovie | mcScaleMovieToFit | mcNotVisible, hwnd);
        if (!movie || !mc) abort();
        SetMovieActive(movie, TRUE);
        INT volume = GetMoviePreferredVolume(movie);
        MCDoAction(mc, mcActionSetVolume, &volume);
        PrerollMovie(movie, 0, fixed1);
        MCDoAction(mc, mcActionPlay, reinterpret_cast<void*>(intptr_t(fixed1)));
        TimeValue end = GetMovieDuration(movie);
        for (int i = 0; i < kRounds; ++i) {
            world.host.now += kStepMs;
            MCIsPlayerMessage(mc, hwnd, service, 0, LPARAM(mc));
            if (i % 16 == 0) MCIsPlayerMessage(mc, hwnd, WM_PAINT, 0, 0);
            if (MCGetCurrentTime(mc, nullptr) == end) break;
        }
        DisposeMovieController(mc);
        DisposeMovie(movie);
    }
    ExitMovies();
    QTTerminate();
    return 0;
}
