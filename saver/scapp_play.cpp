// SPDX-License-Identifier: GPL-3.0-or-later
// Playback and pacing: one movie after another, or the no-disc notice.
#include "movies/toolbox.h"
#include "saver/scapp.h"

// Keeps the saver going on timer 200, which is set again for one shot at a time. With a disc,
// SCAppTimer checks how much of the movie is left and calls PlayNextMovie at the end, which
// replaces the movie and its controller and sets the timer again. Without one, it moves a notice
// across the top of the window every 100 ms. When a movie fails to start, mMovie stays 0 and no
// timer is set.
UINT LocNo;
INT msgX;

void InitPlayGlobals(void)
{
    LocNo = 0;
    msgX = 0;
}

// The 640 x 480 stage centred on the screen, and its four quarters.
static const RECT rcQuarter[4] = {
    {0, 0, 320, 240}, {320, 0, 640, 240}, {0, 240, 320, 480}, {320, 240, 640, 480}};

// A movie that could not be opened or made: the box, and the saver idles.
static void MovieOpenFailed(void)
{
    MessageBox(0, "OpenMovieFile Error!", "ERROR", MB_OK);
}

// The next movie of the disc into mMovie; FALSE (and the box said) when it
// cannot be opened or made.
static BOOL OpenNextMovie(HWND hwnd)
{
    MovieFile movieFile;

    if (OpenMovieFile(GetNextMoviesName(hwnd), &movieFile, 0) != 0) {
        MovieOpenFailed();
        return FALSE;
    }
    NewMovieFromFile(&mMovie, movieFile, 0, 0, 0, 0);
    CloseMovieFile(movieFile);
    if (!mMovie) {
        MovieOpenFailed();
        return FALSE;
    }
    return TRUE;
}

// Where the movie is shown in the saver's window, as the placement asks.
static void MovieBoxForPlacement(HWND hwnd, RECT* prcMovie)
{
    RECT rcWindow;
    INT W, H, w, h, q;

    GetMovieBox(mMovie, prcMovie);
    GetWindowRect(hwnd, &rcWindow);
    W = (INT)(rcWindow.right - rcWindow.left);
    H = (INT)(rcWindow.bottom - rcWindow.top);

    switch (loc) {
    case 1:
        qms_srand((unsigned int)(GetTickCount() & 0xFFFF));
        do {
            q = (INT)(qms_rand() % 4 + 1);
        } while ((UINT)q == LocNo);
        LocNo = (UINT)q;
        *prcMovie = rcQuarter[q - 1];
        OffsetRect(prcMovie, (INT)((W - 640) / 2), (INT)((H - 480) / 2));
        break;
    case 2:
        SetRect(prcMovie, 0, 0, 640, 480);
        OffsetRect(prcMovie, (INT)((W - 640) / 2), (INT)((H - 480) / 2));
        break;
    case 3:
        /* The whole screen: the controller fits the movie into it in its
           own shape, black bars beside it. */
        SetRect(prcMovie, 0, 0, W, H);
        break;
    default:
        w = (INT)(prcMovie->right - prcMovie->left);
        h = (INT)(prcMovie->bottom - prcMovie->top);
        if (w > W || h > H) {
            /* Larger than the screen: shown whole, scaled down to it. */
            SetRect(prcMovie, 0, 0, W, H);
            break;
        }
        OffsetRect(prcMovie, (INT)((W - w) / 2), (INT)((H - h) / 2));
        break;
    }
}

// The movie's controller in its box at the movie's own volume, the window
// cleared to black, and the movie playing; FALSE when there is no controller.
static BOOL StartMovie(HWND hwnd, RECT* prcMovie)
{
    RECT rcClient;
    INT nVolume;
    HDC hdc;

    mcController = NewMovieController(mMovie, prcMovie, mcTopLeftMovie | mcScaleMovieToFit | mcNotVisible, hwnd);
    if (!mcController) {
        DisposeCurrentMovie();
        MovieOpenFailed();
        return FALSE;
    }
    MCActivate(mcController, hwnd, FALSE);
    MCSetVisible(mcController, FALSE);
    SetMovieActive(mMovie, TRUE);

    nVolume = GetMoviePreferredVolume(mMovie);
    MCDoAction(mcController, mcActionSetVolume, &nVolume);

    PrerollMovie(mMovie, 0, fixed1);

    hdc = GetDC(hwnd);
    GetClientRect(hwnd, &rcClient);
    FillRect(hdc, &rcClient, (HBRUSH)GetStockObject(BLACK_BRUSH));
    ReleaseDC(hwnd, hdc);

    MCDoAction(mcController, mcActionPlay, (void*)(intptr_t)fixed1);
    return TRUE;
}

void PlayNextMovie(HWND hwnd)
{
    RECT rcMovie;

    DisposeCurrentController();
    DisposeCurrentMovie();

    if (!OpenNextMovie(hwnd))
        return;
    MovieBoxForPlacement(hwnd, &rcMovie);
    if (!StartMovie(hwnd, &rcMovie))
        return;

    SetTimer(hwnd, 200, 2500, 0);
}

void SCAppTimer(HWND hwnd)
{
    DWORD end, now, left;
    LONG scale;
    HDC hdc;
    char szMsg[256];
    DWORD extent;
    INT cx, cy;
    RECT rc;

    KillTimer(hwnd, 200);

    if (drive) {
        if (!mMovie)
            return;
        end = GetMovieDuration(mMovie);
        now = MCGetCurrentTime(mcController, 0);
        if (end - now == 0) {
            PlayNextMovie(hwnd);
            return;
        }
        scale = GetMovieTimeScale(mMovie);
        // A movie without a time scale cannot say how long it has left: look again later.
        left = scale ? ((end - now) * 1000) / (DWORD)scale : 2500 + 1;
        // Near the end it waits one second longer than the time left, so the next check should
        // find the movie finished. At 600 units a second, 1500 units left are 2500 ms, giving a
        // 3500 ms timer.
        if (left > 2500)
            SetTimer(hwnd, 200, 2500, 0);
        else
            SetTimer(hwnd, 200, (UINT)(left + 1000), 0);
        return;
    }

    hdc = GetDC(hwnd);
    if (hdc) {
        wsprintf(szMsg, "%s", "Sorry, No Quellmoor CD-ROM!");
        extent = GetTextExtent(hdc, szMsg, lstrlen(szMsg));
        cx = (INT)LOWORD(extent);
        cy = (INT)HIWORD(extent);
        GetClientRect(hwnd, &rc);
        if (msgX == 0) {
            PatBlt(hdc, 0, 0, rc.right, rc.bottom, BLACKNESS);
            msgX = rc.right;
        } else {
            // Erases the notice where the last tick drew it; moving 10 pixels left would otherwise
            // leave its right edge behind.
            PatBlt(hdc, msgX, 0, cx, cy, BLACKNESS);
        }
        msgX = (INT)(msgX - 10);
        if (msgX < -cx)
            msgX = (INT)(rc.right - 10);
        SetBkColor(hdc, RGB(0, 0, 0));
        SetTextColor(hdc, RGB(255, 255, 255));
        TextOut(hdc, msgX, 0, szMsg, lstrlen(szMsg));
        ReleaseDC(hwnd, hdc);
    }
    SetTimer(hwnd, 200, 100, 0);
}
