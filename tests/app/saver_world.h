// SPDX-License-Identifier: GPL-3.0-or-later
// A fresh Windows context for the movie saver's procedures: the program's
// globals at their start values, the string table registered, szAppName and
// the texts loaded.
#pragma once
#include <string>

#include "res/qmsaver.h"
#include "res/resources.h"
#include "saver/scapp.h"
#include "support/test_host.h"

namespace qms::test {

// Loads what the program's entry and the saver's start load before anything else.
inline void loadSaverTexts() {
    RegisterStringTable();
    hMainInstance = 1;
    LoadString(hMainInstance, IDS_APPNAME, szAppName, sizeof(szAppName));
    GetIniEntries();
}

struct SaverWorld : TestWorld {
    SaverWorld() {
        InitApplicationGlobals();
        loadSaverTexts();
    }
    // Writes drives.ini in the Windows folder.
    void drives(const std::string& lines) { windir.write("drives.ini", "[Drives]\r\n" + lines); }
};

}  // namespace qms::test
