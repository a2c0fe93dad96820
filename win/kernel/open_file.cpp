// SPDX-License-Identifier: GPL-3.0-or-later
// OpenFile: the existence test of a file on a drive or in the Windows folder.
#include <cstdio>
#include <cstring>

#include "win/context.h"
#include "win/kernel/drive_map.h"
#include "win/kernel/drives.h"

using namespace qms::win::kernel;
using qms::win::ctx;
namespace cp932 = qms::win::cp932;

// OF_EXIST only: the file is opened and closed again; the result is the
// handle it had (5, the first DOS file handle) or HFILE_ERROR. A name
// without a drive letter is looked up in the Windows folder. `of` receives
// the upper-cased DOS path, whether the drive is fixed, and the DOS error
// code (2: file not found). Other styles are not provided and fail loudly.
HFILE OpenFile(LPCSTR path, OFSTRUCT* of, UINT style) {
    std::string_view p = path ? std::string_view(path) : std::string_view();
    HFILE result = HFILE_ERROR;
    UINT error = 2;  // file not found
    bool fixed = false;
    if (!(style & OF_EXIST)) {
        error = 1;  // invalid function
        std::fprintf(stderr, "qmsmov: OpenFile: only OF_EXIST is provided (style 0x%04X)\n", unsigned(style));
    } else if (!p.empty()) {
        std::unique_ptr<DriveFile> file;
        if (hasDriveLetter(p)) {
            std::string why;
            file = openDriveFile(p, &why);
            if (!file && !why.empty()) warnText(why);
            fixed = driveMap().drives[driveIndex(p[0])].type == DRIVE_FIXED;
        } else if (p[0] != '\\' && p[0] != '/') {
            if (auto host = resolveInWindowsFolder(p, false)) file = openHostFile(*host);
        }
        if (file) {
            result = 5;
            error = 0;
        }
    }
    if (of) {
        std::memset(of, 0, sizeof *of);
        of->cBytes = BYTE(sizeof *of);
        of->fFixedDisk = fixed ? 1 : 0;
        of->nErrCode = error;
        size_t n = 0;
        while (n < p.size() && n + 1 < sizeof of->szPathName) {
            unsigned char c = static_cast<unsigned char>(p[n]);
            size_t width = cp932::isLeadByte(c) && n + 1 < p.size() ? 2 : 1;
            if (n + width + 1 > sizeof of->szPathName) break;
            for (size_t k = 0; k < width; ++k) {
                char b = p[n + k];
                if (width == 1 && b == '/') b = '\\';
                of->szPathName[n + k] = b;
            }
            n += width;
        }
        of->szPathName[n] = 0;
        cp932::upperInPlace(of->szPathName);
    }
    if (ctx().trace().enabled("drive")) {
        ctx().trace().printf("drive", "OpenFile(\"%s\", 0x%04X) = %d",
                             qms::win::traceEscaped(cp932::toUtf8(p)).c_str(), unsigned(style), int(result));
    }
    return result;
}
