// SPDX-License-Identifier: GPL-3.0-or-later
#include "win/mmsystem/waveout.h"

#include "win/context.h"
#include "win/mmsystem/mmsystem16.h"

namespace qms::win::mmsystem {

namespace {

struct WaveOutState {
    explicit WaveOutState(Context& c) {
        // An empty optional means the volume cannot be told: reports becomes false and the gain
        // starts at 0xFFFFFFFF, loudest on both sides.
        std::optional<uint32_t> start = c.host().waveOutStart();
        reports = start.has_value();
        gain = start.value_or(0xFFFFFFFFu);
    }
    bool reports = true;  // false: the device cannot tell its volume
    uint32_t gain = 0xFFFFFFFFu;
};

WaveOutState& waveOutState() { return ctx().state<WaveOutState>(); }
}  // namespace

uint32_t waveOutGain() { return waveOutState().gain; }

}  // namespace qms::win::mmsystem

using qms::win::ctx;

UINT waveOutGetVolume(UINT device, DWORD* volume) {
    auto& trace = ctx().trace();
    if (device != 0) {
        trace.printf("wave", "waveOutGetVolume(%u): bad device, error %d", unsigned(device), MMSYSERR_BADDEVICEID);
        return MMSYSERR_BADDEVICEID;
    }
    if (!volume) {
        trace.printf("wave", "waveOutGetVolume(0): no place for the value, error %d", MMSYSERR_INVALPARAM);
        return MMSYSERR_INVALPARAM;
    }
    auto& s = qms::win::mmsystem::waveOutState();
    if (!s.reports) {
        trace.printf("wave", "waveOutGetVolume(0): the device cannot report its volume, error %d",
                     MMSYSERR_NOTSUPPORTED);
        return MMSYSERR_NOTSUPPORTED;
    }
    *volume = s.gain;
    trace.printf("wave", "waveOutGetVolume(0) = 0x%08lX", static_cast<unsigned long>(s.gain));
    return MMSYSERR_NOERROR;
}

UINT waveOutSetVolume(UINT device, DWORD volume) {
    auto& trace = ctx().trace();
    if (device != 0) {
        trace.printf("wave", "waveOutSetVolume(%u, 0x%08lX): bad device, error %d", unsigned(device),
                     static_cast<unsigned long>(volume), MMSYSERR_BADDEVICEID);
        return MMSYSERR_BADDEVICEID;
    }
    qms::win::mmsystem::waveOutState().gain = volume;
    trace.printf("wave", "waveOutSetVolume(0, 0x%08lX)", static_cast<unsigned long>(volume));
    return MMSYSERR_NOERROR;
}
