// SPDX-License-Identifier: GPL-3.0-or-later
// MMSYSTEM: the wave-out device's volume, which the saver sets for its
// movies and puts back.
#pragma once
#include "win/types16.h"

#define MCI_NOTIFY_SUCCESSFUL 1
#define MCI_NOTIFY_SUPERSEDED 2
#define MCI_NOTIFY_ABORTED 4
#define MCI_NOTIFY_FAILURE 8

UINT waveOutGetVolume(UINT device, DWORD* volume);
UINT waveOutSetVolume(UINT device, DWORD volume);
