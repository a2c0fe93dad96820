// SPDX-License-Identifier: GPL-3.0-or-later
// The movie saver's window procedure, its class hook and the volume.
#include "movies/toolbox.h"
#include "saver/scapp.h"

LRESULT ScreenSaverProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    RECT rc;

    MCIsPlayerMessage(mcController, hwnd, msg, wParam, lParam);

    switch (msg) {
    case WM_CREATE:
        SCAppInit(hwnd);
        break;

    case WM_DESTROY:
        SCAppDispose(hwnd);
        break;

    case WM_ERASEBKGND:
        GetClientRect(hwnd, &rc);
        FillRect((HDC)wParam, &rc, (HBRUSH)GetStockObject(BLACK_BRUSH));
        return 0;

    case WM_TIMER:
        KillTimer(hwnd, 200);
        SCAppTimer(hwnd);
        break;

    case MM_MCINOTIFY:
        if (wParam != MCI_NOTIFY_SUPERSEDED && wParam != MCI_NOTIFY_ABORTED)
            SCAppMCIDone(hwnd);
        break;
    }
    return DEFSCREENSAVERPROC(hwnd, msg, wParam, lParam);
}

void InitSaverGlobals(void)
{
    InitIniGlobals();
    InitDiscGlobals();
    InitRandGlobals();
    InitRunGlobals();
    InitPlayGlobals();
    InitConfigGlobals();
}

BOOL RegisterDialogClasses(HINSTANCE hInst)
{
    return TRUE;
}

// Level L is L x 9362 in both channels; a level beyond MAXVOLUME (a
// hand-edited setting) plays at MAXVOLUME, since the product no longer fits
// a channel word.
void SetVolume(INT level)
{
    LONG p;

    if ((UINT)level > MAXVOLUME)
        level = MAXVOLUME;
    p = (LONG)level * 9362L;
    waveOutSetVolume(0, (DWORD)MAKELONG((WORD)p, (WORD)p));
}

// The level of the left channel; VOLUME_UNKNOWN when the device cannot say.
UINT GetVolume(void)
{
    DWORD dwVolume = 0;

    if (waveOutGetVolume(0, &dwVolume) != 0)
        return VOLUME_UNKNOWN;
    return (UINT)(LOWORD(dwVolume) / 9362);
}
