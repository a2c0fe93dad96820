// SPDX-License-Identifier: GPL-3.0-or-later
// What every module of our Windows 3.1 API shares: the 16-bit integers and
// handles, the word and resource macros, points, rectangles, procedure
// pointers. Each module's own types are in its header (MSG and WNDCLASS in
// USER's, OFSTRUCT in KERNEL's).
#pragma once
#include <cstdint>

// ---- Types -----------------------------------------------------------------------
typedef int16_t BOOL;
typedef int16_t INT;
typedef uint16_t UINT;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef int32_t LONG;
typedef uint32_t DWORD;
typedef uint16_t WPARAM;
typedef int32_t LPARAM;
typedef int32_t LRESULT;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef void* LPVOID;

typedef uint16_t HANDLE;
typedef uint16_t HWND;
typedef uint16_t HINSTANCE;
typedef uint16_t HMODULE;
typedef uint16_t HDC;
typedef uint16_t HGDIOBJ;
typedef uint16_t HBRUSH;
typedef uint16_t HFONT;
typedef uint16_t HICON;
typedef uint16_t HCURSOR;
typedef uint16_t HMENU;
typedef int16_t HFILE;
typedef uint32_t COLORREF;

#define FALSE 0
#define TRUE 1
#define NULL_HANDLE 0

#define LOWORD(l) ((WORD)((DWORD)(l)&0xFFFF))
#define HIWORD(l) ((WORD)(((DWORD)(l) >> 16) & 0xFFFF))
#define LOBYTE(w) ((BYTE)((w)&0xFF))
#define MAKELONG(lo, hi) ((LONG)(((WORD)(lo)) | (((DWORD)(WORD)(hi)) << 16)))
#define MAKELPARAM(lo, hi) ((LPARAM)MAKELONG(lo, hi))
#define MAKEINTRESOURCE(i) ((LPCSTR)(uintptr_t)((WORD)(i)))

struct POINT {
    INT x;
    INT y;
};
struct RECT {
    INT left;
    INT top;
    INT right;
    INT bottom;
};
typedef RECT* LPRECT;
typedef POINT* LPPOINT;

typedef void (*FARPROC)();
