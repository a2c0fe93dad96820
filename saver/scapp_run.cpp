// The start and the end of a saver run.
#include "movies/toolbox.h"
#include "saver/scapp.h"

Movie mMovie;
MovieController mcController;
UINT volume_back;

void SCAppInit(HWND hwnd)
{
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
        // "QuickTime for Windows を初期化できません。\nQuickTime for Windows(16Bit版)が
        //  インストールされていない可能性があります。" in code page 932
        MessageBox(0,
                   "QuickTime for Windows \x82\xf0\x8f\x89\x8a\xfa\x89\xbb\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\x81\x42\n"
                   "QuickTime for Windows(16Bit\x94\xc5)\x82\xaa\x83\x43\x83\x93\x83\x58\x83\x67\x81\x5b\x83\x8b\x82\xb3\x82\xea"
                   "\x82\xc4\x82\xa2\x82\xc8\x82\xa2\x89\xc2\x94\x5c\x90\xab\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb7\x81\x42",
                   "ERROR", MB_OK);
        return;
    }
    if (EnterMovies() != 0) {
        // "QuickTime for Windows を初期化できません。" in code page 932
        MessageBox(0, "QuickTime for Windows \x82\xf0\x8f\x89\x8a\xfa\x89\xbb\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\x81\x42",
                   "ERROR", MB_OK);
        return;
    }
    PlayNextMovie(hwnd);
}

void SCAppDispose(HWND hwnd)
{
    if (mMovie) {
        DisposeMovie(mMovie);
        mMovie = 0;
    }
    if (mcController) {
        DisposeMovieController(mcController);
        mcController = 0;
    }
    ExitMovies();
    QTTerminate();
    // A device that could not report its volume at the start gets nothing back.
    if (drive && volume_back != VOLUME_UNKNOWN)
        SetVolume((INT)volume_back);
}

void SCAppMCIDone(HWND hwnd)
{
}
