// SPDX-License-Identifier: GPL-3.0-or-later
// The choice of the next movie and its path on the disc.
#include "saver/scapp.h"
#include "win/dos.h"

// A random movie other than the one before. With no movie to draw from
// (MovieNum 0) it takes movie 1, so that the open fails and says so; with
// one movie it takes that one again, since no other can differ.
static void RandomMovie(void)
{
    UINT n;

    qms_srand(LOWORD(GetTickCount()));
    if (MovieNum <= 1) {
        MovieNo = 1;
        return;
    }
    do {
        n = (UINT)(qms_rand() % MovieNum) + 1;
    } while (n == MovieNo);
    MovieNo = n;
}

// The first movie, in catalogue order, whose hour window holds the hour now;
// a random one when none does. Reads the catalogue through fname.
static void HourMovie(void)
{
    struct _dostime_t now;
    char szSection[16];
    INT hour;
    INT sTime;
    INT eTime;
    DWORD n;  /* wider than MovieNum, so that a count of 65535 still ends the scan */

    _dos_gettime(&now);
    hour = (INT)now.hour;
    for (n = 1; n <= MovieNum; n++) {
        wsprintf(szSection, "Movie-%u", (UINT)n);
        sTime = (INT)GetPrivateProfileInt(szSection, "STime", 0, fname);
        if (sTime > 0) {
            eTime = (INT)GetPrivateProfileInt(szSection, "ETime", 0, fname);
            if (sTime <= hour && hour <= eTime) {
                MovieNo = (UINT)n;
                return;
            }
        }
    }
    RandomMovie();
}

LPSTR GetNextMoviesName(HWND hwnd)
{
    switch (seq) {
    case 1:
        RandomMovie();
        break;
    case 2:
        if (MovieNo != 0)
            RandomMovie();
        else
            HourMovie();
        break;
    case 3:
        if (MovieNo == 0 || MovieNo > MovieNum)
            MovieNo = 1;
        break;
    default:
        MovieNo++;
        // A stored 65535 wraps to 0: that is a number beyond the disc, too.
        if (MovieNo == 0 || MovieNo > MovieNum)
            MovieNo = 1;
        break;
    }
    wsprintf(fname, "%c:\\MOVIE\\%03d.MOV", drive, MovieNo);
    return fname;
}
