// SPDX-License-Identifier: GPL-3.0-or-later
// The settings store: the texts of the string table and the five settings.
#include <cstring>

#include "res/qmsaver.h"
#include "saver/scapp.h"

char szSeq[16];
char szLoc[16];
char szMovieNo[16];
char szVolume[16];

UINT seq;
UINT loc;
UINT volume;
UINT MovieNo;
INT password;

static const TEXTENTRY aIniTexts[] = {
    {IDS_SEQ, szSeq, sizeof(szSeq)},
    {IDS_LOC, szLoc, sizeof(szLoc)},
    {IDS_MOVIENO, szMovieNo, sizeof(szMovieNo)},
    {IDS_VOLUME, szVolume, sizeof(szVolume)},
};

void InitIniGlobals(void)
{
    std::memset(szSeq, 0, sizeof(szSeq));
    std::memset(szLoc, 0, sizeof(szLoc));
    std::memset(szMovieNo, 0, sizeof(szMovieNo));
    std::memset(szVolume, 0, sizeof(szVolume));
    seq = loc = volume = MovieNo = 0;
    password = 0;
}

void GetIniEntries(void)
{
    LoadScreenSaverTexts();
    LoadTexts(aIniTexts, sizeof(aIniTexts) / sizeof(aIniTexts[0]));
}

void GetIniSettings(void)
{
    seq = GetPrivateProfileInt(szAppName, szSeq, 0, szIniFile);
    loc = GetPrivateProfileInt(szAppName, szLoc, 0, szIniFile);
    // A missing volume reads as 5, not 0; SetVolume limits larger values.
    volume = GetPrivateProfileInt(szAppName, szVolume, 5, szIniFile);
    MovieNo = GetPrivateProfileInt(szAppName, szMovieNo, 0, szIniFile);
    password = (INT)GetPrivateProfileInt(szAppName, szIsPassword, 0, szIniFile);
}
