// mkdemodisc OUTDIR: writes a demo movie disc (the catalogue QMMV.SD and
// MOVIE\001.MOV onwards) into OUTDIR.
// mkdemodisc --test-fixtures DIR: writes the small test movies into DIR.
// mkdemodisc --fuzz-seeds DIR: writes the movie fuzz target's seeds into DIR.
#include <cstdio>
#include <cstring>
#include <string>

#include "movies/demo_encoder.h"

int main(int argc, char** argv) {
    using namespace qms::movies::demo;
    bool option = argc == 3 && argv[1][0] == '-';
    bool fixtures = option && std::strcmp(argv[1], "--test-fixtures") == 0;
    bool seeds = option && std::strcmp(argv[1], "--fuzz-seeds") == 0;
    if ((option && !fixtures && !seeds) || (!option && (argc != 2 || argv[1][0] == '-'))) {
        std::fprintf(stderr,
                     "usage: mkdemodisc OUTDIR\n       mkdemodisc --test-fixtures DIR\n"
                     "       mkdemodisc --fuzz-seeds DIR\n");
        return 2;
    }
    std::string error;
    bool ok = fixtures ? writeTestFixtures(argv[2], error)
              : seeds  ? writeFuzzSeeds(argv[2], error)
                       : writeDemoDisc(argv[1], error);
    if (!ok) {
        std::fprintf(stderr, "mkdemodisc: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
