// SPDX-License-Identifier: GPL-3.0-or-later
// Wave-out device 0: the saver's own sound output gain (never the system
// mixer). waveOutGetVolume/waveOutSetVolume (mmsystem16.h) read and set it; the
// movie layer scales its sound by it.
//
// The start value comes from the host (QMS_WAVEOUT when headless). A device
// that cannot report its volume (QMS_WAVEOUT=none) fails every
// waveOutGetVolume with MMSYSERR_NOTSUPPORTED and leaves the caller's value
// untouched; it still takes waveOutSetVolume, and plays at full gain until
// it is set.
#pragma once
#include <cstdint>

#define MMSYSERR_NOERROR 0
#define MMSYSERR_ERROR 1
#define MMSYSERR_BADDEVICEID 2
#define MMSYSERR_NOTSUPPORTED 8
#define MMSYSERR_INVALPARAM 11

namespace qms::win::mmsystem {

// The gain now applied: low word left, high word right, 0xFFFF loudest.
uint32_t waveOutGain();

}  // namespace qms::win::mmsystem
