// SPDX-License-Identifier: GPL-3.0-or-later
// The movie saver: its module globals and procedures, by subject.
#pragma once
#include "scrnsave/skeleton.h"  // hMainInstance, szAppName and the shell's procedures
#include "scrnsave/texts.h"     // the settings file's name and the password keys
#include "movies/toolbox.h"
#include "win/win16.h"

// ---- Settings store (scapp_ini.cpp, qmsaver_ini.cpp) ----------------------------
// Texts loaded from the string table by GetIniEntries; sizes include the zero.
// The screen-saver library's own are in scrnsave/texts.h.
extern char szSeq[16];           // 1012 the playback-order key
extern char szLoc[16];           // 1013 the placement key
extern char szMovieNo[16];       // 1015 "MovieNo"
extern char szVolume[16];        // 1014 the volume key

// The five settings, read from the section szAppName of szIniFile.
extern UINT seq;       // playback order: 0 in order, 1 random, 2 by hour, 3 fixed
extern UINT loc;       // placement: 0 centre, 1 a random quarter, 2 whole stage, 3 whole screen
extern UINT volume;    // wave-out level 0-MAXVOLUME
extern UINT MovieNo;   // movie number from 1, 0 for none
extern INT password;   // protection flag: nonzero is on

// The highest wave-out level a setting plays at.
#define MAXVOLUME 7

void InitIniGlobals(void);
void GetIniEntries(void);
void GetIniSettings(void);
void WriteProfileInt(LPCSTR szSection, LPCSTR szKey, INT i);

// ---- Movie disc and catalogue (scapp_disc.cpp) ------------------------------------
extern char drive;       // letter of the drive with the movie disc, 0 when none
extern UINT MovieNum;    // number of movies on the disc
extern char fname[128];  // the catalogue path after the search, then each movie's path

void InitDiscGlobals(void);
INT SerchMyDrive(void);

// ---- Movie selection (scapp_select.cpp) -------------------------------------------
LPSTR GetNextMoviesName(HWND hwnd);

// ---- Run-time library (crt.cpp) ------------------------------------------------------
// The run-time library's pseudo-random generator: values 0-32767.
void InitRandGlobals(void);
void qms_srand(unsigned int seed);
int qms_rand(void);

// ---- Saver window lifecycle (qmsaver.cpp, scapp_run.cpp) ---------------------------
extern Movie mMovie;                // the movie playing, 0 when none
extern MovieController mcController;  // its controller, 0 when none
extern UINT volume_back;            // the wave-out level found at the start

// GetVolume's answer when the wave-out device cannot report its volume.
#define VOLUME_UNKNOWN 0xFFFF

void InitRunGlobals(void);
void SCAppInit(HWND hwnd);
void SCAppDispose(HWND hwnd);
void SCAppMCIDone(HWND hwnd);
// Let the movie playing and its controller go, each when there is one; the
// callers choose the order (it shows in the movie trace).
void DisposeCurrentMovie(void);
void DisposeCurrentController(void);
void SetVolume(INT level);
UINT GetVolume(void);

// ---- Playback and pacing (scapp_play.cpp) --------------------------------------------
extern UINT LocNo;  // the quarter of the last movie placed in a quarter, 0 before the first
extern INT msgX;    // left edge of the no-disc notice, 0 before it starts

void InitPlayGlobals(void);
void PlayNextMovie(HWND hwnd);
void SCAppTimer(HWND hwnd);

// ---- Configure dialog (scapp_config.cpp) -----------------------------------------------
void InitConfigGlobals(void);
