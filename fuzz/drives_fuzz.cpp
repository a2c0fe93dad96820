// SPDX-License-Identifier: GPL-3.0-or-later
// Random bytes as drives.ini: the drive map is built, every letter is asked
// for, paths are resolved and files tested. Nothing may crash or hang; a
// letter that the map refused does not exist, and every path that resolves
// lies inside its drive's folder.
//
// Built by hand with:
//   clang++-14 -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -I/work/main \
//     fuzz/drives_fuzz.cpp win/context.cpp win/trace.cpp win/kernel/*.cpp -o drives_fuzz
//   ./drives_fuzz -close_fd_mask=2 fuzz/corpus/drives    (the skipped lines go to standard error)
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_host.h"
#include "win/kernel/drives.h"
#include "win/win16.h"

namespace {

void check(bool ok) {
    if (!ok) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& windir = qms::fuzz::fuzzFolder("qms-drives-fuzz");
    qms::fuzz::FuzzWorld world(windir);
    qms::fuzz::writeFile(windir + "/drives.ini", data, size);

    SetErrorMode(0xFFFF);
    for (INT i = 0; i < 26; ++i) {
        UINT type = GetDriveType(i);
        check(type <= 255);
        char path[32];
        wsprintf(path, "%c:\\QMMV.SD", 'A' + i);
        OFSTRUCT of;
        HFILE h = OpenFile(path, &of, OF_EXIST);
        check(h == HFILE_ERROR || type != 0);
        check(of.szPathName[sizeof of.szPathName - 1] == 0);
        // What resolves must exist; a missing drive resolves nothing.
        auto root = qms::win::kernel::resolveDosPath(std::string(1, char('A' + i)) + ":\\");
        if (type == 0) check(!root);
        auto parent = qms::win::kernel::resolveDosPath(std::string(1, char('A' + i)) + ":\\..\\..");
        check(!parent);
    }
    GetDriveType(-1);
    GetDriveType(26);
    return 0;
}
