// SPDX-License-Identifier: GPL-3.0-or-later
// KERNEL: string resources, procedure instances, module entries, the tick
// count, the string functions (code page 932), private profile files,
// drives, OpenFile and the error mode. LoadString, GetTickCount, wsprintf,
// lstrcmp, lstrcmpi and AnsiUpper are USER's in Windows 3.1; here they sit
// with the string table, the clock and code page 932, below GDI and USER.
//
// Left out, as the saver does without them: memory (GlobalAlloc, LocalAlloc
// and their locks: one flat address space), file handles (_lopen, _lread,
// _lwrite, _lclose: files are read through the profile functions and the
// movie layer; OpenFile tests that a file is there, OF_EXIST, and fails
// loudly on any other style), WIN.INI (GetProfileString and
// WriteProfileString: the settings are in private profile files), modules
// and tasks (LoadLibrary, GetModuleHandle, GetModuleFileName, WinExec,
// Yield), resources other than strings (FindResource, LoadResource: dialogs
// and icons are registered with USER and GDI), atoms, selectors (USER's
// PtrToLParam carries the far pointers of messages), GetVersion,
// GetWinFlags, GetWindowsDirectory, lstrcat, AnsiLower, AnsiNext, AnsiPrev.
// GetProcAddress knows the pen module's one entry and lives with it
// (win/pen); wsprintf has the types c, d, i, u, x, X and s.
#pragma once
#include "win/types16.h"

// ---- Files, drives, errors -------------------------------------------------------
#define OF_READ 0x0000
#define OF_EXIST 0x4000
#define OFS_MAXPATHNAME 128
#define HFILE_ERROR ((HFILE)-1)

struct OFSTRUCT {
    BYTE cBytes;
    BYTE fFixedDisk;
    UINT nErrCode;
    BYTE reserved[4];
    char szPathName[OFS_MAXPATHNAME];
};

#define DRIVE_REMOVABLE 2
#define DRIVE_FIXED 3
#define DRIVE_REMOTE 4

#define SEM_FAILCRITICALERRORS 0x0001
#define SEM_NOGPFAULTERRORBOX 0x0002
#define SEM_NOOPENFILEERRORBOX 0x8000

// ---- Functions -------------------------------------------------------------------
INT LoadString(HINSTANCE hInst, UINT id, LPSTR buffer, INT bufferMax);
FARPROC MakeProcInstance(FARPROC proc, HINSTANCE hInst);
void FreeProcInstance(FARPROC proc);
FARPROC GetProcAddress(HMODULE hModule, LPCSTR name);
DWORD GetTickCount();
INT lstrcmpi(LPCSTR a, LPCSTR b);
INT lstrcmp(LPCSTR a, LPCSTR b);
INT lstrlen(LPCSTR s);
LPSTR lstrcpy(LPSTR dst, LPCSTR src);
LPSTR AnsiUpper(LPSTR s);
INT wsprintf(LPSTR buffer, LPCSTR format, ...);

UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR file);
INT GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, INT bufferSize,
                            LPCSTR file);
BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);
// Ours, not Windows 3.1's: the writes to `file` between the two calls are held
// and reach the file together, in one replacement, when EndProfileWrites
// succeeds; when it fails none of them does. Reads meanwhile see the file.
BOOL BeginProfileWrites(LPCSTR file);
BOOL EndProfileWrites(LPCSTR file);

// Why the last profile write failed (the Win32 call and codes; 0 after a
// write that succeeded).
DWORD GetLastError();
#define ERROR_PATH_NOT_FOUND 3
#define ERROR_ACCESS_DENIED 5
#define ERROR_INVALID_DATA 13
#define ERROR_WRITE_FAULT 29
#define ERROR_LOCK_VIOLATION 33
#define ERROR_DISK_FULL 112
#define ERROR_DIRECTORY 267  // the name is a folder (or another non-file)

UINT GetDriveType(INT drive);
UINT SetErrorMode(UINT mode);
HFILE OpenFile(LPCSTR path, OFSTRUCT* of, UINT style);
