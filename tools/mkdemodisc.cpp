// SPDX-License-Identifier: GPL-3.0-or-later
// mkdemodisc OUTDIR: writes a demo movie disc (the catalogue QMMV.SD and
// MOVIE\001.MOV onwards) into OUTDIR.
// mkdemodisc --test-fixtures DIR: writes the small test movies into DIR.
// mkdemodisc --fuzz-seeds DIR: writes the movie fuzz target's seeds into DIR.
// mkdemodisc --bench-movies DIR: writes the 10-second benchmark movies in the
// 1990s codecs into DIR (bench/movie_bench.sh adds the modern ones).
#include <cstdio>
#include <cstring>
#include <future>
#include <string>
#include <vector>

#include "movies/demo_encoder.h"

namespace {

using namespace qms::movies::demo;

// 10 s each, at the frame rates of such discs (Cinepak's encoder is slow:
// fewer frames). Written side by side, one thread each.
bool writeBenchMovies(const std::string& dir, std::string& error) {
    struct Bench {
        const char* name;
        MoviePlan plan;
    };
    const Bench movies[] = {
        {"cinepak-640x480.mov", {Video::Cinepak, 640, 480, 100, 60, Sound::None, 0, 0, -1, 1, true}},
        {"rpza-640x480.mov", {Video::AppleVideo, 640, 480, 150, 40, Sound::None, 0, 0, -1, 1, true}},
        {"qtrle-640x480.mov", {Video::Animation, 640, 480, 150, 40, Sound::None, 0, 0, -1, 2, true}},
        {"smc-640x480.mov", {Video::Graphics, 640, 480, 150, 40, Sound::None, 0, 0, -1, 3, true}},
        {"qtrle-320x240.mov", {Video::Animation, 320, 240, 150, 40, Sound::None, 0, 0, -1, 4, true}},
    };
    std::vector<std::future<std::string>> jobs;
    for (const Bench& b : movies)
        jobs.push_back(std::async(std::launch::async, [&dir, &b] {
            std::string why;
            return writeMovie(dir + "/" + b.name, b.plan, why) ? std::string() : why;
        }));
    for (auto& job : jobs)
        if (std::string why = job.get(); !why.empty() && error.empty()) error = why;
    return error.empty();
}

}  // namespace

int main(int argc, char** argv) {
    bool option = argc == 3 && argv[1][0] == '-';
    bool fixtures = option && std::strcmp(argv[1], "--test-fixtures") == 0;
    bool seeds = option && std::strcmp(argv[1], "--fuzz-seeds") == 0;
    bool bench = option && std::strcmp(argv[1], "--bench-movies") == 0;
    if ((option && !fixtures && !seeds && !bench) || (!option && (argc != 2 || argv[1][0] == '-'))) {
        std::fprintf(stderr,
                     "usage: mkdemodisc OUTDIR\n       mkdemodisc --test-fixtures DIR\n"
                     "       mkdemodisc --fuzz-seeds DIR\n       mkdemodisc --bench-movies DIR\n");
        return 2;
    }
    std::string error;
    bool ok = fixtures ? writeTestFixtures(argv[2], error)
              : seeds  ? writeFuzzSeeds(argv[2], error)
              : bench  ? writeBenchMovies(argv[2], error)
                       : writeDemoDisc(argv[1], error);
    if (!ok) {
        std::fprintf(stderr, "mkdemodisc: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
