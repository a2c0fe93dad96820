// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "support/test_host.h"
#include "win/mmsystem/waveout.h"
#include "win/win16.h"

using qms::win::mmsystem::waveOutGain;

TEST(WaveOut, DeviceZeroKeepsTheGainItWasGiven) {
    struct Row {
        std::optional<uint32_t> start;
        DWORD set;
    } rows[] = {{0xFFFFFFFFu, 0xB6DAB6DA}, {0x4000FFFFu, 0xFFFEFFFE}, {0u, 0x24922492}};
    for (const auto& row : rows) {
        // A new world for each row, so that the volume set by one row is not the start of the
        // next.
        qms::test::TestWorld world;
        world.host.waveStart = row.start;
        world.context->trace().enable("wave");
        // A marker unlike any row's start, so the check below proves the call wrote the value.
        DWORD v = 0x12345678;
        EXPECT_EQ(waveOutGetVolume(0, &v), MMSYSERR_NOERROR);
        EXPECT_EQ(v, *row.start);
        EXPECT_EQ(waveOutGain(), *row.start);
        EXPECT_EQ(waveOutSetVolume(0, row.set), MMSYSERR_NOERROR);
        EXPECT_EQ(waveOutGetVolume(0, &v), MMSYSERR_NOERROR);
        EXPECT_EQ(v, row.set);
        EXPECT_EQ(waveOutGain(), row.set);
        char want[128];
        std::snprintf(want, sizeof want, "wave: waveOutGetVolume(0) = 0x%08lX\n", (unsigned long)*row.start);
        EXPECT_NE(world.traceText.find(want), std::string::npos) << world.traceText;
        std::snprintf(want, sizeof want, "wave: waveOutSetVolume(0, 0x%08lX)\n", (unsigned long)row.set);
        EXPECT_NE(world.traceText.find(want), std::string::npos) << world.traceText;
    }
}

TEST(WaveOut, OtherDevicesAndBadArgumentsFail) {
    qms::test::TestWorld world;
    // The marker must survive all the failed calls, just as the gain stays at full.
    DWORD v = 0x12345678;
    EXPECT_EQ(waveOutGetVolume(1, &v), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(waveOutSetVolume(1, 0), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(waveOutGetVolume(0, nullptr), MMSYSERR_INVALPARAM);
    EXPECT_EQ(v, 0x12345678u);
    EXPECT_EQ(waveOutGain(), 0xFFFFFFFFu) << "device 0 untouched";
}

TEST(WaveOut, DeviceThatCannotReportLeavesTheValueAlone) {
    qms::test::TestWorld world;
    // No starting volume means the device cannot report one. Setting still works and changes the
    // gain, but a later read fails as before and leaves `v` alone.
    world.host.waveStart = std::nullopt;
    world.context->trace().enable("wave");
    DWORD v = 0x12345678;
    EXPECT_EQ(waveOutGetVolume(0, &v), MMSYSERR_NOTSUPPORTED);
    EXPECT_EQ(v, 0x12345678u);
    EXPECT_EQ(waveOutGain(), 0xFFFFFFFFu) << "plays at full gain until set";
    EXPECT_EQ(waveOutSetVolume(0, 0x24922492), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutGain(), 0x24922492u);
    EXPECT_EQ(waveOutGetVolume(0, &v), MMSYSERR_NOTSUPPORTED);
    EXPECT_EQ(v, 0x12345678u);
    EXPECT_NE(world.traceText.find("cannot report its volume"), std::string::npos);
}
