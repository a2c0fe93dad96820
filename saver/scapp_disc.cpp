// SPDX-License-Identifier: GPL-3.0-or-later
// The movie disc: the walk over the drive letters for the catalogue.
#include <cstring>

#include "saver/scapp.h"

// Tries the drive letters in order and keeps the letter, movie count and catalogue path of the
// first drive that holds the catalogue.
char drive;
UINT MovieNum;
char fname[128];

void InitDiscGlobals(void)
{
    drive = 0;
    MovieNum = 0;
    std::memset(fname, 0, sizeof(fname));
}

INT SerchMyDrive(void)
{
    OFSTRUCT of;
    UINT type = 0;
    INT i;

    // Turns off the system's critical-error boxes, so a drive without a disc just fails OpenFile.
    SetErrorMode(0xFFFF);
    drive = 0;
    for (i = 0; i < 26; i++) {
        if (i > 0 && type == 1)
            break;
        type = GetDriveType(i);
        if (type <= DRIVE_REMOVABLE)
            continue;
        wsprintf(fname, "%c:\\QMMV.SD", 'A' + i);
        if (OpenFile(fname, &of, OF_EXIST) == HFILE_ERROR)
            continue;
        drive = (char)('A' + i);
        MovieNum = GetPrivateProfileInt("Define", "NumMovie", 0, fname);
        break;
    }
    return drive != 0 ? 1 : 0;
}
