// SPDX-License-Identifier: GPL-3.0-or-later
// MMSYSTEM: the wave-out device's volume, which the saver sets for its
// movies and puts back.
//
// Left out: sound through MMSYSTEM (waveOutOpen, waveOutWrite,
// sndPlaySound: a movie's sound goes from the movie layer to the host's
// audio), the MCI (mciSendCommand; nothing sends MM_MCINOTIFY, which USER's
// header numbers with the other messages: its codes are here for the
// program that handles it), MIDI, the multimedia timer (timeGetTime,
// timeSetEvent) and joysticks. The one wave-out device is device 0.
#pragma once
#include "win/types16.h"

#define MCI_NOTIFY_SUCCESSFUL 1
#define MCI_NOTIFY_SUPERSEDED 2
#define MCI_NOTIFY_ABORTED 4
#define MCI_NOTIFY_FAILURE 8

UINT waveOutGetVolume(UINT device, DWORD* volume);
UINT waveOutSetVolume(UINT device, DWORD volume);
