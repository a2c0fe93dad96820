// SPDX-License-Identifier: GPL-3.0-or-later
// The screen-saver library's skeleton: entry and modes, the saver window
// class and window, the default saver behaviour and the F1 hook.
#include "scrnsave/skeleton.h"

#include <cstdlib>
#include <cstring>

#include "res/qmsaver.h"
#include "scrnsave/texts.h"

// Starts the program in one of two modes and gives the saver window its default behaviour. WINMAIN
// loads the application name, hooks F1, and then either creates the full-screen window and runs
// the message loop, or shows the configure dialog. In saver mode DEFSCREENSAVERPROC watches for
// keys, clicks and movement and passes them to EndSequence, which asks fnGetPassword before it
// posts WM_CLOSE. The name must be loaded before the help message is registered and before the
// password check reads the ini section of that name.
HINSTANCE hMainInstance;
HWND hMainWindow;
char szAppName[40];
UINT MyHelpMessage;
FARPROC fpMessageFilter;
FARPROC fnNextMsgFilterHookFunc;

// The saver window's mouse reference and end sequence (DEFSCREENSAVERPROC).
static POINT ptMouse;
static BOOL bHaveMousePos;
static BOOL bEnding;
static BOOL bImeWasOn;

typedef void (*REGPENAPPPROC)(WORD, BOOL);

static void InitSkeletonGlobals(void)
{
    hMainInstance = 0;
    hMainWindow = 0;
    std::memset(szAppName, 0, sizeof(szAppName));
    MyHelpMessage = 0;
    fpMessageFilter = 0;
    fnNextMsgFilterHookFunc = 0;
    ptMouse.x = ptMouse.y = 0;
    bHaveMousePos = FALSE;
    bEnding = FALSE;
    bImeWasOn = FALSE;
}

void InitApplicationGlobals(void)
{
    InitSkeletonGlobals();
    InitTextsGlobals();
    InitPasswordGlobals();
    InitSaverGlobals();
}

INT WINMAIN(HINSTANCE hInst, HINSTANCE hPrevInst, LPSTR lpCmdLine, INT nCmdShow)
{
    INT nResult = 0;
    REGPENAPPPROC lpfnRegisterPenApp;
    MSG msg;

    InitApplicationGlobals();
    hMainInstance = hInst;

    lpfnRegisterPenApp = (REGPENAPPPROC)GetProcAddress((HMODULE)GetSystemMetrics(SM_PENWINDOWS), "RegisterPenApp");
    if (lpfnRegisterPenApp)
        (*lpfnRegisterPenApp)(1, TRUE);

    LoadString(hMainInstance, IDS_APPNAME, szAppName, sizeof(szAppName));

    MyHelpMessage = RegisterWindowMessage(szAppName);
    if (MyHelpMessage) {
        fpMessageFilter = MakeProcInstance((FARPROC)HELPMESSAGEFILTERHOOKFUNCTION, hMainInstance);
        fnNextMsgFilterHookFunc = SetWindowsHook(WH_MSGFILTER, fpMessageFilter);
    }

    if (IsSaverCommandLine(lpCmdLine)) {
        if (AppInit(hInst, hPrevInst, nCmdShow, lpCmdLine)) {
            while (GetMessage(&msg, 0, 0, 0)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
            nResult = (INT)msg.wParam;
        }
    } else if (lstrcmpi(lpCmdLine, "/c") == 0 || lstrcmpi(lpCmdLine, "-c") == 0 || lstrcmpi(lpCmdLine, "c") == 0) {
        nResult = DoConfigureDialog(hInst, TRUE);
    } else {
        nResult = DoConfigureDialog(hInst, FALSE);
    }

    if (lpfnRegisterPenApp)
        (*lpfnRegisterPenApp)(1, FALSE);

    if (MyHelpMessage) {
        UnhookWindowsHook(WH_MSGFILTER, fpMessageFilter);
        FreeProcInstance(fpMessageFilter);
    }
    return nResult;
}

BOOL IsSaverCommandLine(LPCSTR lpCmdLine)
{
    return lstrcmpi(lpCmdLine, "/s") == 0 || lstrcmpi(lpCmdLine, "-s") == 0 || lstrcmpi(lpCmdLine, "s") == 0;
}

BOOL AppInit(HINSTANCE hInst, HINSTANCE hPrevInst, INT nCmdShow, LPSTR lpCmdLine)
{
    WNDCLASS cls;

    if (hPrevInst)
        return FALSE;

    cls.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_SAVEBITS;
    cls.lpfnWndProc = ScreenSaverProc;
    cls.cbClsExtra = 0;
    cls.cbWndExtra = 0;
    cls.hInstance = hInst;
    cls.hIcon = LoadIcon(hInst, MAKEINTRESOURCE(IDI_SAVER));
    cls.hCursor = 0;
    cls.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
    cls.lpszMenuName = 0;
    cls.lpszClassName = "WindowsScreenSaverClass";
    if (!RegisterClass(&cls))
        return FALSE;

    hMainWindow = CreateWindowEx(WS_EX_TOPMOST, "WindowsScreenSaverClass", "", WS_POPUP | WS_VISIBLE, 0, 0,
                                 GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), 0, 0, hInst, 0);
    return hMainWindow != 0;
}

INT DoConfigureDialog(HINSTANCE hInst, BOOL fOwner)
{
    FARPROC lpfnConfigure;
    HWND hwndOwner;

    lpfnConfigure = MakeProcInstance((FARPROC)ScreenSaverConfigureDialog, hInst);
    if (!lpfnConfigure)
        return 0;

    hwndOwner = fOwner ? GetActiveWindow() : 0;
    if (RegisterDialogClasses(hInst)) {
        hMainWindow = 0;
        DialogBox(hInst, MAKEINTRESOURCE(IDD_CONFIGURE), hwndOwner, (DLGPROC)lpfnConfigure);
    }
    FreeProcInstance(lpfnConfigure);
    return 1;
}

// Posts MyHelpMessage for F1 pressed in a dialog (code 0), climbing from the focused control to
// the first window that is not a child, since the dialog procedure and not the control understands
// the message. Returning 1 consumes the key; negative codes must be passed on.
LRESULT HELPMESSAGEFILTERHOOKFUNCTION(INT nCode, WPARAM wParam, LPARAM lParam)
{
    LPMSG lpMsg;
    HWND hwnd;

    if (nCode < 0)
        return DefHookProc(nCode, wParam, lParam, &fnNextMsgFilterHookFunc);
    if (nCode > 0)
        return 0;

    lpMsg = (LPMSG)LParamToPtr(lParam);
    if (lpMsg && lpMsg->message == WM_KEYDOWN && lpMsg->wParam == VK_F1) {
        hwnd = lpMsg->hwnd;
        while (hwnd && (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD)) {
            HWND hwndParent = (HWND)GetWindowWord(hwnd, GWW_HWNDPARENT);
            if (!hwndParent)
                break;
            hwnd = hwndParent;
        }
        // A key without a window has nowhere to ask for help: it is only consumed.
        if (hwnd)
            PostMessage(hwnd, MyHelpMessage, 0, 0);
        return 1;
    }
    return DefHookProc(nCode, wParam, lParam, &fnNextMsgFilterHookFunc);
}

// The end sequence: asks for the password, then closes the window or runs on.
static LRESULT EndSequence(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (bEnding)
        return 0;
    bEnding = TRUE;
    if (fnGetPassword(hMainWindow)) {
        PostMessage(hwnd, WM_CLOSE, 0, 0);
    } else {
        bEnding = FALSE;
        SetFocus(hwnd);
        if (msg == WM_MOUSEMOVE)
            bHaveMousePos = FALSE;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

LRESULT DEFSCREENSAVERPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    POINT pt;

    switch (msg) {
    case WM_CREATE:
        // A saver window starts with no reference position and no end under way.
        bHaveMousePos = FALSE;
        bEnding = FALSE;
        bImeWasOn = WINNLSEnableIME(0, FALSE);
        break;

    case WM_DESTROY:
        if (bImeWasOn)
            WINNLSEnableIME(0, TRUE);
        PostQuitMessage(0);
        break;

    case WM_ACTIVATE:
    case WM_ACTIVATEAPP:
        if (wParam)
            break;
        [[fallthrough]]; /* a deactivation counts as a movement */
    case WM_MOUSEMOVE:
        if (!bHaveMousePos) {
            GetCursorPos(&ptMouse);
            bHaveMousePos = TRUE;
            break;
        }
        GetCursorPos(&pt);
        if ((INT)(abs((INT)(pt.x - ptMouse.x)) + abs((INT)(pt.y - ptMouse.y))) > 3)
            return EndSequence(hwnd, msg, wParam, lParam);
        break;

    case WM_SETCURSOR:
        SetCursor(0);
        break;

    case WM_NCACTIVATE:
        if (wParam == 0 && !bEnding)
            return 0;
        break;

    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        return EndSequence(hwnd, msg, wParam, lParam);

    case WM_SYSCOMMAND:
        if (wParam == SC_SCREENSAVE || wParam == SC_CLOSE)
            return 0;
        break;

    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        GetCursorPos(&pt);
        pt.x++;
        pt.y++;
        SetCursorPos(pt.x, pt.y);
        {
            POINT ptNow;
            GetCursorPos(&ptNow);
            if (ptNow.x != pt.x && ptNow.y != pt.y)
                pt.x -= 2;
        }
        pt.y -= 2;
        SetCursorPos(pt.x, pt.y);
        return EndSequence(hwnd, msg, wParam, lParam);
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}
