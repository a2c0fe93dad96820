// SPDX-License-Identifier: GPL-3.0-or-later
// The start and the end of a saver run.
#include "movies/toolbox.h"
#include "res/qmsaver.h"
#include "saver/scapp.h"

Movie mMovie;
MovieController mcController;
UINT volume_back;

void InitRunGlobals(void)
{
    mMovie = 0;
    mcController = 0;
    volume_back = 0;
}

void SCAppInit(HWND hwnd)
{
    char szText[256];

    GetIniEntries();
    GetIniSettings();

    if (seq == 2)
        MovieNo = 0;

    if (!SerchMyDrive()) {
        SetTimer(hwnd, 200, 1000, 0);
        return;
    }

    volume_back = GetVolume();
    SetVolume((INT)volume);

    if (QTInitialize(0) != 0) {
        LoadString(hMainInstance, IDS_NOTOOLBOX, szText, sizeof(szText));
        MessageBox(0, szText, "ERROR", MB_OK);
        return;
    }
    if (EnterMovies() != 0) {
        LoadString(hMainInstance, IDS_NOMOVIES, szText, sizeof(szText));
        MessageBox(0, szText, "ERROR", MB_OK);
        return;
    }
    PlayNextMovie(hwnd);
}

void DisposeCurrentMovie(void)
{
    if (mMovie) {
        DisposeMovie(mMovie);
        mMovie = 0;
    }
}

void DisposeCurrentController(void)
{
    if (mcController) {
        DisposeMovieController(mcController);
        mcController = 0;
    }
}

void SCAppDispose(HWND hwnd)
{
    DisposeCurrentMovie();
    DisposeCurrentController();
    ExitMovies();
    QTTerminate();
    // A device that could not report its volume at the start gets nothing back.
    if (drive && volume_back != VOLUME_UNKNOWN)
        SetVolume((INT)volume_back);
}

void SCAppMCIDone(HWND hwnd)
{
}
