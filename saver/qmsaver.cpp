// The movie saver's window procedure and its class hook.
#include "scrnsave/skeleton.h"

LRESULT ScreenSaverProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    RECT rc;

    switch (msg) {
    case WM_ERASEBKGND:
        GetClientRect(hwnd, &rc);
        FillRect((HDC)wParam, &rc, (HBRUSH)GetStockObject(BLACK_BRUSH));
        return 0;
    }
    return DEFSCREENSAVERPROC(hwnd, msg, wParam, lParam);
}

BOOL RegisterDialogClasses(HINSTANCE hInst)
{
    return TRUE;
}
