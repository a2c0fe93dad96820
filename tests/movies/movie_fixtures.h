// SPDX-License-Identifier: GPL-3.0-or-later
// Movies the movie tests play, written once per test run by our own encoder
// into a temporary folder (no binary fixtures in the tree).
#pragma once
#include <filesystem>
#include <stdexcept>
#include <string>

#include "movies/demo_encoder.h"
#include "support/test_host.h"

namespace qms::test {

struct MovieFixtures {
    TempDir dir;
    std::string folder;  // holds everything below, mapped as the disc's MOVIE folder
    // 10 s at 600 units a second (10 frames), 160x120, 8-bit sound.
    movies::demo::MoviePlan tenPlan{
        movies::demo::Video::Animation, 160, 120, 10, 600, movies::demo::Sound::PcmU8, 11025, 1, -1, 0, true};
    // Lossless 320x240, 12 frames of 50 units, sound in the output's own format.
    movies::demo::MoviePlan bigPlan{
        movies::demo::Video::Animation, 320, 240, 12, 50, movies::demo::Sound::PcmS16be, 44100, 2, -1, 1, true};
    // Lossless 64x48, 5 frames of 120 units (200 ms), no sound.
    movies::demo::MoviePlan smallPlan{
        movies::demo::Video::Animation, 64, 48, 5, 120, movies::demo::Sound::None, 0, 0, -1, 2, true};
    // 3 s with sound, cut in half: the header is whole, the data is not.
    movies::demo::MoviePlan cutPlan{
        movies::demo::Video::Animation, 160, 120, 30, 60, movies::demo::Sound::PcmU8, 11025, 1, -1, 3, true};
    std::string ten, big, small, cut, headerLost, noVideo, notMovie, empty, missing;

    MovieFixtures() {
        namespace fs = std::filesystem;
        using namespace movies::demo;
        fs::path d = dir.path() / "MOVIE";
        fs::create_directories(d);
        folder = d.string();
        auto make = [&](const char* name, const MoviePlan& plan) {
            std::string path = (d / name).string();
            std::string error;
            if (!writeMovie(path, plan, error)) throw std::runtime_error(name + (": " + error));
            return path;
        };
        auto cutInHalf = [](const std::string& path) {
            fs::resize_file(path, fs::file_size(path) / 2);
            return path;
        };
        ten = make("TEN.MOV", tenPlan);
        big = make("BIG.MOV", bigPlan);
        small = make("SMALL.MOV", smallPlan);
        cut = cutInHalf(make("CUT.MOV", cutPlan));
        MoviePlan atEnd = cutPlan;
        atEnd.moovFirst = false;
        headerLost = cutInHalf(make("LOST.MOV", atEnd));
        noVideo = make("NOVIDEO.MOV", MoviePlan{Video::None, 0, 0, 0, 60, Sound::PcmS16be, 22050, 1, 1.0, 0, true});
        notMovie = dir.write("MOVIE/NOTMOVIE.MOV", std::string(2000, 'x') + "not a movie\r\n").string();
        empty = dir.write("MOVIE/EMPTY.MOV", "").string();
        missing = (d / "NONE.MOV").string();
    }
};

inline const MovieFixtures& movieFixtures() {
    static const MovieFixtures f;
    return f;
}

}  // namespace qms::test
