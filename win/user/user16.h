// SPDX-License-Identifier: GPL-3.0-or-later
// USER: classes and windows, painting, the queue and the loops, timers, the
// message-filter hook, input, focus, capture and activation, the cursor,
// metrics, the dialog manager and its controls, message boxes, the system
// menu, and the far pointers that messages carry.
//
// Left out, as the saver's windows do without them:
// - windows: CreateWindow (CreateWindowEx only), SetWindowLong,
//   SetWindowWord, GetWindow, EnumWindows, FindWindow, properties,
//   CallWindowProc and subclassing, minimised and maximised windows
//   (WS_MINIMIZE, WS_MAXIMIZE), window scroll bars (WS_HSCROLL, WS_VSCROLL),
//   ScrollWindow, RedrawWindow. A DC clips to the window's parents and the
//   windows above it, never to its children or siblings, so WS_CLIPCHILDREN
//   and WS_CLIPSIBLINGS are not read; nor are CS_HREDRAW and CS_VREDRAW, as
//   nothing is resized.
// - messages named here that nothing sends: WM_MOVE, WM_SIZE,
//   WM_GETMINMAXINFO, WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED,
//   WM_NCCALCSIZE (the user moves and sizes no window: SC_MOVE and SC_SIZE
//   do nothing), WM_NCMOUSEMOVE, WM_NCLBUTTONDOWN, the menu messages
//   (WM_INITMENU, WM_INITMENUPOPUP, WM_MENUSELECT, WM_ENTERIDLE), WM_DRAWITEM
//   and WM_CTLCOLOR (controls paint in the look's colours), WM_SETREDRAW,
//   WM_GETFONT.
// - the queue: InSendMessage, ReplyMessage, WaitMessage, hooks other than
//   WH_MSGFILTER (SetWindowsHook refuses them), accelerators, the clipboard,
//   DDE.
// - input: CreateCaret (the edit control draws its own), GetAsyncKeyState,
//   LoadCursor, ShowCursor and ClipCursor (a cursor is the arrow, handle 1,
//   or none, and the host holds the pointer).
// - dialogs: modal ones from registered templates only (no CreateDialog,
//   DialogBoxParam, SetDlgItemText, SetDlgItemInt, CheckRadioButton).
//   Controls: push buttons, check boxes, group boxes, static text and icons,
//   single-line edits, drop-down lists and scroll bars; no list box, no
//   multi-line edit. Radio buttons (BS_RADIOBUTTON, BS_AUTORADIOBUTTON) show
//   only a frame where they are, and static text is left-aligned whatever
//   SS_CENTER or SS_RIGHT say.
// - menus other than the system menu (menu bars, CreateMenu, LoadMenu,
//   TrackPopupMenu); message boxes other than MB_OK (one OK button, with or
//   without an icon); DrawText, GetSysColor and SetSysColors (the look,
//   win/gdi/look.h, has its own colours).
#pragma once
#include "win/types16.h"

// ---- Types -----------------------------------------------------------------------
struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
typedef MSG* LPMSG;

typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef BOOL (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);
typedef LRESULT (*HOOKPROC)(INT, WPARAM, LPARAM);

struct WNDCLASS {
    UINT style;
    WNDPROC lpfnWndProc;
    INT cbClsExtra;
    INT cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};

struct CREATESTRUCT {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    INT cy;
    INT cx;
    INT y;
    INT x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
};

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
};

// Far pointers in a 32-bit lParam: our 64-bit pointers travel as selectors.
LPARAM PtrToLParam(const void* p);
void* LParamToPtr(LPARAM lp);

// ---- Messages --------------------------------------------------------------------
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SHOWWINDOW 0x0018
#define WM_ACTIVATEAPP 0x001C
#define WM_CANCELMODE 0x001F
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define WM_GETMINMAXINFO 0x0024
#define WM_NEXTDLGCTL 0x0028
#define WM_DRAWITEM 0x002B
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCCALCSIZE 0x0083
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_NCACTIVATE 0x0086
#define WM_GETDLGCODE 0x0087
#define WM_NCMOUSEMOVE 0x00A0
#define WM_NCLBUTTONDOWN 0x00A1
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_INITMENU 0x0116
#define WM_INITMENUPOPUP 0x0117
#define WM_MENUSELECT 0x011F
#define WM_ENTERIDLE 0x0121
#define WM_CTLCOLOR 0x0019
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
#define WM_USER 0x0400
#define MM_MCINOTIFY 0x03B9

// WM_ACTIVATE states
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2

// Key state flags in mouse messages
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010

// Hit test codes
#define HTERROR (-2)
#define HTTRANSPARENT (-1)
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2
#define HTSYSMENU 3

// WM_MOUSEACTIVATE answers
#define MA_ACTIVATE 1
#define MA_ACTIVATEANDEAT 2
#define MA_NOACTIVATE 3
#define MA_NOACTIVATEANDEAT 4

// ---- Window styles -----------------------------------------------------------
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L

#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_TOPMOST 0x00000008L

#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
#define CS_SAVEBITS 0x0800

#define CW_USEDEFAULT ((INT)0x8000)

#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWW_HINSTANCE (-6)
#define GWW_HWNDPARENT (-8)
#define GWW_ID (-12)

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOW 5

#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOACTIVATE 0x0010
#define SWP_SHOWWINDOW 0x0040
#define HWND_TOP ((HWND)0)

// ---- System commands, metrics -----------------------------------------------------
#define SC_SIZE 0xF000
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_NEXTWINDOW 0xF040
#define SC_PREVWINDOW 0xF050
#define SC_CLOSE 0xF060
#define SC_MOUSEMENU 0xF090
#define SC_KEYMENU 0xF100
#define SC_RESTORE 0xF120
#define SC_TASKLIST 0xF130
#define SC_SCREENSAVE 0xF140
#define SC_HOTKEY 0xF150

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXHSCROLL 21
#define SM_CYHSCROLL 3
#define SM_PENWINDOWS 41
#define SM_DBCSENABLED 42

// ---- Hooks -------------------------------------------------------------------
#define WH_MSGFILTER (-1)
#define MSGF_DIALOGBOX 0
#define MSGF_MESSAGEBOX 1
#define MSGF_MENU 2
#define MSGF_MOVE 3
#define MSGF_SIZE 4

// ---- Keys ----------------------------------------------------------------------
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_DELETE 0x2E
#define VK_F1 0x70
#define VK_F4 0x73
#define VK_F10 0x79
#define VK_F12 0x7B

// ---- Dialogs and controls --------------------------------------------------------
#define IDOK 1
#define IDCANCEL 2

#define DS_MODALFRAME 0x80L
#define DS_SETFONT 0x40L
#define DS_SYSMODAL 0x02L

#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DC_HASDEFID 0x534B

#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

#define BS_PUSHBUTTON 0x00L
#define BS_DEFPUSHBUTTON 0x01L
#define BS_CHECKBOX 0x02L
#define BS_AUTOCHECKBOX 0x03L
#define BS_RADIOBUTTON 0x04L
#define BS_GROUPBOX 0x07L
#define BS_AUTORADIOBUTTON 0x09L
#define BS_TYPEMASK 0x0FL

#define BM_GETCHECK (WM_USER + 0)
#define BM_SETCHECK (WM_USER + 1)
#define BM_GETSTATE (WM_USER + 2)
#define BM_SETSTATE (WM_USER + 3)
#define BM_SETSTYLE (WM_USER + 4)
#define BST_PUSHED 0x0004
#define BN_CLICKED 0
#define BN_DOUBLECLICKED 5

#define SS_LEFT 0x00L
#define SS_CENTER 0x01L
#define SS_RIGHT 0x02L
#define SS_ICON 0x03L
#define SS_TYPEMASK 0x1FL
#define SS_NOPREFIX 0x80L
#define STM_SETICON (WM_USER + 0)
#define STM_GETICON (WM_USER + 1)

#define ES_LEFT 0x0000L
#define ES_AUTOHSCROLL 0x0080L
#define ES_PASSWORD 0x0020L
#define EM_GETSEL (WM_USER + 0)
#define EM_SETSEL (WM_USER + 1)
#define EM_LIMITTEXT (WM_USER + 21)
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400
#define EN_MAXTEXT 0x0501

#define CBS_DROPDOWNLIST 0x0003L
#define CBS_NOINTEGRALHEIGHT 0x0400L
#define CB_ERR (-1)
#define CB_GETEDITSEL (WM_USER + 0)
#define CB_ADDSTRING (WM_USER + 3)
#define CB_GETCOUNT (WM_USER + 6)
#define CB_GETCURSEL (WM_USER + 7)
#define CB_GETLBTEXT (WM_USER + 8)
#define CB_RESETCONTENT (WM_USER + 11)
#define CB_SETCURSEL (WM_USER + 14)
#define CB_SHOWDROPDOWN (WM_USER + 15)
#define CB_GETDROPPEDSTATE (WM_USER + 23)
#define CBN_SELCHANGE 1
#define CBN_DBLCLK 2
#define CBN_SETFOCUS 3
#define CBN_KILLFOCUS 4
#define CBN_DROPDOWN 7
#define CBN_CLOSEUP 8

#define SBS_HORZ 0x0000L
#define SBS_VERT 0x0001L
#define SB_CTL 2
#define SB_LINEUP 0
#define SB_LINELEFT 0
#define SB_LINEDOWN 1
#define SB_LINERIGHT 1
#define SB_PAGEUP 2
#define SB_PAGELEFT 2
#define SB_PAGEDOWN 3
#define SB_PAGERIGHT 3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_BOTTOM 7
#define SB_ENDSCROLL 8

// ---- Menus ------------------------------------------------------------------------
#define MF_BYCOMMAND 0x0000
#define MF_ENABLED 0x0000
#define MF_GRAYED 0x0001
#define MF_DISABLED 0x0002
#define MF_BYPOSITION 0x0400

// ---- Message boxes -------------------------------------------------------------------
#define MB_OK 0x0000
#define MB_ICONHAND 0x0010
#define MB_ICONQUESTION 0x0020
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONEXCLAMATION 0x0030
#define MB_ICONASTERISK 0x0040
#define MB_ICONMASK 0x00F0
#define MB_TASKMODAL 0x2000

// ---- Functions -------------------------------------------------------------------
BOOL RegisterClass(const WNDCLASS* wc);
HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, INT x, INT y, INT width,
                    INT height, HWND parent, HMENU menu, HINSTANCE hInst, LPVOID param);
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
BOOL IsWindowVisible(HWND hwnd);
BOOL IsWindowEnabled(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL ShowWindow(HWND hwnd, INT cmd);
BOOL SetWindowPos(HWND hwnd, HWND after, INT x, INT y, INT cx, INT cy, UINT flags);
BOOL MoveWindow(HWND hwnd, INT x, INT y, INT cx, INT cy, BOOL repaint);
void UpdateWindow(HWND hwnd);
void InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
void ValidateRect(HWND hwnd, const RECT* rect);
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
void EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
HDC GetDC(HWND hwnd);
INT ReleaseDC(HWND hwnd, HDC hdc);
HWND GetParent(HWND hwnd);
HWND GetDlgItem(HWND dlg, INT id);
INT GetDlgCtrlID(HWND hwnd);
LONG GetWindowLong(HWND hwnd, INT index);
WORD GetWindowWord(HWND hwnd, INT index);
void SetWindowText(HWND hwnd, LPCSTR text);
INT GetWindowText(HWND hwnd, LPSTR buffer, INT max);
void GetClientRect(HWND hwnd, LPRECT rect);
void GetWindowRect(HWND hwnd, LPRECT rect);
void ClientToScreen(HWND hwnd, LPPOINT pt);
void ScreenToClient(HWND hwnd, LPPOINT pt);

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(INT exitCode);
BOOL GetMessage(LPMSG msg, HWND hwnd, UINT first, UINT last);
BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT first, UINT last, UINT remove);
BOOL TranslateMessage(const MSG* msg);
LONG DispatchMessage(const MSG* msg);
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
UINT RegisterWindowMessage(LPCSTR name);
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001

UINT SetTimer(HWND hwnd, UINT id, UINT elapse, FARPROC proc);
BOOL KillTimer(HWND hwnd, UINT id);

FARPROC SetWindowsHook(INT kind, FARPROC proc);
BOOL UnhookWindowsHook(INT kind, FARPROC proc);
DWORD DefHookProc(INT code, WPARAM wParam, LPARAM lParam, FARPROC* next);

HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
HWND SetCapture(HWND hwnd);
void ReleaseCapture();
HWND GetCapture();
HCURSOR SetCursor(HCURSOR cursor);
void GetCursorPos(LPPOINT pt);
void SetCursorPos(INT x, INT y);
INT GetSystemMetrics(INT index);
INT GetKeyState(INT vk);

INT DialogBox(HINSTANCE hInst, LPCSTR templateName, HWND owner, DLGPROC proc);
BOOL EndDialog(HWND dlg, INT result);
LRESULT DefDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL IsDialogMessage(HWND dlg, LPMSG msg);
LONG SendDlgItemMessage(HWND dlg, INT id, UINT msg, WPARAM wParam, LPARAM lParam);
INT GetDlgItemText(HWND dlg, INT id, LPSTR buffer, INT max);
BOOL CheckDlgButton(HWND dlg, INT id, UINT check);
UINT IsDlgButtonChecked(HWND dlg, INT id);
HWND GetNextDlgTabItem(HWND dlg, HWND ctl, BOOL previous);
HWND GetNextDlgGroupItem(HWND dlg, HWND ctl, BOOL previous);
INT MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
void MessageBeep(UINT type);

INT SetScrollPos(HWND hwnd, INT bar, INT pos, BOOL redraw);
INT GetScrollPos(HWND hwnd, INT bar);
void SetScrollRange(HWND hwnd, INT bar, INT minPos, INT maxPos, BOOL redraw);

HMENU GetSystemMenu(HWND hwnd, BOOL revert);
BOOL EnableMenuItem(HMENU menu, UINT id, UINT flags);
