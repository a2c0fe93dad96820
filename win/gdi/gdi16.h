// SPDX-License-Identifier: GPL-3.0-or-later
// GDI: device contexts over the screen's framebuffer, the stock brushes and
// the system font, filling, text, rectangles, icons. LoadIcon, DrawIcon,
// FillRect and the rectangle functions are USER's in Windows; here they sit
// with the icons and device contexts they work on, below USER.
//
// Left out, as nothing draws with them: pens and lines (CreatePen, MoveTo,
// LineTo, Rectangle, Ellipse: the look draws its frames as filled
// rectangles), objects of one's own (CreateSolidBrush, CreateFont,
// SelectObject, DeleteObject: the stock brushes and the system font are all
// there is), bitmaps and memory DCs (CreateCompatibleDC, BitBlt, StretchBlt:
// a movie draws straight into the framebuffer), palettes (the framebuffer is
// true colour), mapping modes (MM_TEXT only), regions (a DC clips to a list
// of rectangles), GetDeviceCaps, GetTextMetrics, ExtTextOut, SetBkMode,
// printing and metafiles. PatBlt knows BLACKNESS, WHITENESS and PATCOPY and
// answers FALSE to any other raster operation.
#pragma once
#include "win/types16.h"

// ---- Colours, stock objects, raster operations -----------------------------------
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r)) | ((WORD)((BYTE)(g)) << 8) | (((DWORD)(BYTE)(b)) << 16)))

#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define SYSTEM_FONT 13

#define BLACKNESS 0x00000042L
#define WHITENESS 0x00FF0062L
#define PATCOPY 0x00F00021L

#define COLOR_WINDOW 5
#define COLOR_WINDOWTEXT 8
#define COLOR_BTNFACE 15

// ---- Icons -----------------------------------------------------------------------
#define IDI_APPLICATION MAKEINTRESOURCE(32512)
#define IDI_HAND MAKEINTRESOURCE(32513)
#define IDI_QUESTION MAKEINTRESOURCE(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCE(32515)
#define IDI_ASTERISK MAKEINTRESOURCE(32516)

// ---- Functions -------------------------------------------------------------------
HGDIOBJ GetStockObject(INT index);
INT FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
BOOL PatBlt(HDC hdc, INT x, INT y, INT width, INT height, DWORD rop);
BOOL TextOut(HDC hdc, INT x, INT y, LPCSTR text, INT count);
DWORD GetTextExtent(HDC hdc, LPCSTR text, INT count);
COLORREF SetBkColor(HDC hdc, COLORREF color);
COLORREF SetTextColor(HDC hdc, COLORREF color);
void SetRect(LPRECT rect, INT left, INT top, INT right, INT bottom);
void SetRectEmpty(LPRECT rect);
void OffsetRect(LPRECT rect, INT dx, INT dy);
BOOL PtInRect(const RECT* rect, POINT pt);

HICON LoadIcon(HINSTANCE hInst, LPCSTR name);
BOOL DrawIcon(HDC hdc, INT x, INT y, HICON icon);
