// SPDX-License-Identifier: GPL-3.0-or-later
// The movie toolbox and movie controller as the saver calls them: 16- and
// 32-bit Windows-style types and the toolbox's own names.
//
// Handles are small numbers into tables kept in the current context; a
// movie or controller number is never given out twice in one context, so a
// disposed handle is simply unknown afterwards. Every call is harmless with
// a handle of 0 or one that is unknown, and before QTInitialize or after
// QTTerminate.
//
// A controller keeps its movie playing and drawn only through
// MCIsPlayerMessage: it posts its window a private message
// ("qms.movie.service") for the tick when the next frame is due, and on
// that message, or any other message arriving once a frame is due, draws the
// frame scaled into its box and queues the sound due next.
#pragma once
#include <cstdint>

#include "win/win16.h"

typedef LONG OSErr;
typedef LONG ComponentResult;
typedef LONG Fixed;             // 16.16 fixed point
typedef DWORD TimeValue;        // in the movie's time scale
typedef LONG TimeScale;         // units a second
typedef INT MovieFile;          // an open movie file's reference number
typedef DWORD Movie;            // a movie, 0 = none
typedef DWORD MovieController;  // a controller, 0 = none

// Results.
constexpr OSErr noErr = 0;
constexpr OSErr fnfErr = -43;                       // the file does not exist
constexpr OSErr paramErr = -50;                     // a null place for a result
constexpr OSErr memFullErr = -108;                  // no memory to open the movie with
constexpr OSErr invalidMovie = -2010;               // an unknown movie
constexpr OSErr movieToolboxUninitialized = -2020;  // EnterMovies not called (or failed)
constexpr OSErr invalidController = -2021;          // an unknown controller (ComponentResult)
constexpr OSErr noMovieFound = -2048;               // the file is not a playable movie
// QTInitialize: nonzero when the toolbox cannot start.
constexpr OSErr qtiFailed = 1;

// NewMovieController flags.
constexpr LONG mcTopLeftMovie = 1;  // the movie sits at the box's top left
// The movie is scaled to fit the box: as large as the box allows in the
// movie's own shape, centred, the rest of the box black (a movie of the
// box's shape fills it).
constexpr LONG mcScaleMovieToFit = 2;
constexpr LONG mcWithBadge = 4;
constexpr LONG mcNotVisible = 8;  // no controller bar

// MCDoAction actions.
constexpr INT mcActionPlay = 8;        // param: the rate itself (16.16), 0 stops
constexpr INT mcActionSetVolume = 14;  // param: address of a 16-bit 8.8 volume
constexpr INT mcActionGetVolume = 15;  // param: address of a 16-bit place

constexpr Fixed fixed1 = 0x00010000;

OSErr QTInitialize(void* versionOrNull);
void QTTerminate();
OSErr EnterMovies();
void ExitMovies();

// `path` is a DOS path ("E:\MOVIE\001.MOV") resolved through the drive map.
// Results: noErr, fnfErr (missing), noMovieFound (FFmpeg cannot open it, or
// it has no video track), paramErr (no place for the reference).
OSErr OpenMovieFile(LPCSTR path, MovieFile* ref, INT flags);
OSErr CloseMovieFile(MovieFile ref);
// Stores the movie in *movie (0 when none could be made).
OSErr NewMovieFromFile(Movie* movie, MovieFile ref, INT* resId, LPSTR resName, INT flags, BOOL* dataRefWasChanged);
void DisposeMovie(Movie movie);

// The movie's own rectangle at (0, 0): the shape it is shown in (its coded
// size times the sample aspect, turned as its display matrix says).
void GetMovieBox(Movie movie, RECT* box);
void SetMovieActive(Movie movie, BOOL active);
INT GetMoviePreferredVolume(Movie movie);
OSErr PrerollMovie(Movie movie, TimeValue time, Fixed rate);
TimeValue GetMovieDuration(Movie movie);
TimeScale GetMovieTimeScale(Movie movie);

// `box` is in the window's client coordinates.
MovieController NewMovieController(Movie movie, const RECT* box, LONG flags, HWND hwnd);
void DisposeMovieController(MovieController mc);
ComponentResult MCActivate(MovieController mc, HWND hwnd, BOOL activate);
ComponentResult MCSetVisible(MovieController mc, BOOL visible);
ComponentResult MCDoAction(MovieController mc, INT action, void* param);
// Also stores the time scale in *scaleOrNull when given.
TimeValue MCGetCurrentTime(MovieController mc, DWORD* scaleOrNull);
// TRUE when the message was the controller's own.
BOOL MCIsPlayerMessage(MovieController mc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
