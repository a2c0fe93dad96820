// A fresh Windows context for the movie saver's procedures: the string table
// registered, szAppName and the texts loaded, and the saver's module globals
// back at their start values.
#pragma once
#include <cstring>
#include <string>

#include "res/resources.h"
#include "saver/scapp.h"
#include "support/test_host.h"

namespace qms::test {

inline void resetSaverGlobals() {
    seq = loc = volume = MovieNo = 0;
    password = 0;
    drive = 0;
    MovieNum = 0;
    std::memset(fname, 0, sizeof fname);
    LocNo = 0;
    msgX = 0;
    std::memset(szAppName, 0, sizeof szAppName);
}

// Loads what the program's entry and the saver's start load before anything else.
inline void loadSaverTexts() {
    RegisterStringTable();
    hMainInstance = 1;
    LoadString(hMainInstance, 1007, szAppName, sizeof(szAppName));
    GetIniEntries();
}

struct SaverWorld : TestWorld {
    SaverWorld() {
        resetSaverGlobals();
        loadSaverTexts();
    }
    // Writes drives.ini in the Windows folder.
    void drives(const std::string& lines) { windir.write("drives.ini", "[Drives]\r\n" + lines); }
};

}  // namespace qms::test
