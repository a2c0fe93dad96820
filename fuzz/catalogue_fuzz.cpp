// SPDX-License-Identifier: GPL-3.0-or-later
// Random bytes as the movie disc's catalogue: the disc search reads its
// movie count, and every playback order picks movies, the hour order
// reading the time windows at several hours. Nothing may crash or hang, and
// every pick is a valid movie number with its path.
//
// Built by hand with:
//   clang++-14 -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -I/work/main \
//     fuzz/catalogue_fuzz.cpp saver/scapp_disc.cpp saver/scapp_select.cpp saver/scapp_ini.cpp saver/crt.cpp \
//     win/context.cpp win/trace.cpp win/kernel/*.cpp -o catalogue_fuzz
//   ./catalogue_fuzz fuzz/corpus/catalogue
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_host.h"
#include "saver/scapp.h"

// The settings store refers to the shell's globals; without the shell linked
// in these stand in (weak, so that the shell's own win when it is there).
__attribute__((weak)) HINSTANCE hMainInstance;
__attribute__((weak)) char szAppName[40];

namespace {

void check(bool ok) {
    if (!ok) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& top = qms::fuzz::fuzzFolder("qms-catalogue-fuzz");
    const std::string windir = top + "/windows";
    const std::string disc = top + "/disc";
    std::filesystem::create_directories(windir);
    std::filesystem::create_directories(disc);
    qms::fuzz::writeFile(disc + "/QMMV.SD", data, size);
    qms::fuzz::writeFile(windir + "/drives.ini",
                         reinterpret_cast<const uint8_t*>(("[Drives]\r\nE=cdrom," + disc + "\r\n").data()),
                         std::strlen("[Drives]\r\nE=cdrom,\r\n") + disc.size());
    qms::fuzz::FuzzWorld world(windir);
    world.context.trace().captureTo(nullptr);  // the hour scan may read thousands of sections

    drive = 0;
    MovieNum = 0;
    MovieNo = 0;
    check(SerchMyDrive() == 1);
    check(drive == 'E');
    const UINT count = MovieNum;
    for (int hour : {0, 14}) {
        world.host.local.tm_hour = hour;
        for (UINT order = 0; order < 5; ++order) {
            // The hour scan reads two keys per movie; a count of tens of
            // thousands is read correctly but takes seconds under the sanitizers.
            if (order == 2 && count > 4096) continue;
            seq = order;
            MovieNum = count;
            MovieNo = 0;
            drive = 'E';
            std::strcpy(fname, "E:\\QMMV.SD");
            for (int pick = 0; pick < 3; ++pick) {
                world.host.now += 1234;
                UINT before = MovieNo;
                GetNextMoviesName(0);
                check(MovieNo >= 1);
                check(MovieNo <= (count ? count : 1));
                if ((order == 1 || (order == 2 && pick > 0)) && count >= 2) check(MovieNo != before);
                check(std::strncmp(fname, "E:\\MOVIE\\", 9) == 0);
            }
        }
    }
    return 0;
}
