// mkdemodisc OUTDIR: writes a demo movie disc (the catalogue QMMV.SD and
// MOVIE\001.MOV onwards) into OUTDIR.
// mkdemodisc --test-fixtures DIR: writes the small test movies into DIR.
#include <cstdio>
#include <cstring>
#include <string>

#include "movies/demo_encoder.h"

int main(int argc, char** argv) {
    bool fixtures = argc == 3 && std::strcmp(argv[1], "--test-fixtures") == 0;
    if (!fixtures && argc != 2) {
        std::fprintf(stderr, "usage: mkdemodisc OUTDIR\n       mkdemodisc --test-fixtures DIR\n");
        return 2;
    }
    std::string error;
    bool ok = fixtures ? qms::movies::demo::writeTestFixtures(argv[2], error)
                       : qms::movies::demo::writeDemoDisc(argv[1], error);
    if (!ok) {
        std::fprintf(stderr, "mkdemodisc: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
