// SPDX-License-Identifier: GPL-3.0-or-later
// The settings store: the string table, GetIniEntries, GetIniSettings and
// WriteProfileInt against a real control.ini in a temporary Windows folder.
#include <gtest/gtest.h>

#include <string>

#include "app/saver_world.h"
#include "win/kernel/cp932.h"
#include "win/kernel/resources.h"

using qms::test::SaverWorld;

namespace {

// The header as it must stand in control.ini, CR LF included. The write tests build the whole
// expected file from it and compare byte for byte, and the bracketed name has to equal szAppName
// (string 1007).
const std::string kSection = "[ScreenSaver.QuellMoor Movie]\r\n";
// Key names are given as raw code page 932 bytes, because that is how they stand in the file. The
// 0x5C here is the second byte of a double-byte character, not a backslash.
const std::string kSeq = "\x95\x5C\x8E\xA6\x8F\x87";
const std::string kLoc = "\x95\x5C\x8E\xA6\x88\xCA\x92\x75";
const std::string kVolume = "\x8D\xC4\x90\xB6\x89\xB9\x97\xCA";

// LoadString returns the length without the terminating null, which becomes the length of the
// string. The 300 bytes exceed the program's largest text buffer (255), so a text cut short there
// would differ from the one loaded here.
std::string loaded(UINT id) {
    char buf[300];
    int n = LoadString(hMainInstance, id, buf, sizeof buf);
    return std::string(buf, size_t(n));
}

}  // namespace

TEST(StringTable, HoldsTheProgramsTextsInCodePage932) {
    SaverWorld w;
    EXPECT_EQ(loaded(1000), "PWProtected");
    EXPECT_EQ(loaded(1001), "control.ini");
    EXPECT_EQ(loaded(1002), "Screen Saver");
    EXPECT_EQ(loaded(1003), "\x83\x70\x83\x58\x83\x8F\x81\x5B\x83\x68");
    EXPECT_EQ(loaded(1007), "ScreenSaver.QuellMoor Movie");
    EXPECT_EQ(loaded(1009), "control.hlp");
    EXPECT_EQ(loaded(1010), qms::win::cp932::fromUtf8("モード"));
    EXPECT_EQ(loaded(1011), qms::win::cp932::fromUtf8("スピード"));
    EXPECT_EQ(loaded(1012), kSeq);
    EXPECT_EQ(loaded(1013), kLoc);
    EXPECT_EQ(loaded(1014), kVolume);
    EXPECT_EQ(loaded(1015), "MovieNo");
    EXPECT_EQ(qms::win::cp932::toUtf8(loaded(1005)), "パスワード変更");
    // The messages: real line breaks, and "。." ending the first sentence of 1006 and 1008.
    EXPECT_EQ(qms::win::cp932::toUtf8(loaded(1004)),
              "新しいパスワードと再入力した新しいパスワードが一致していません。\n\n入力し直してください。");
    EXPECT_EQ(qms::win::cp932::toUtf8(loaded(1006)),
              "古いパスワードが正しくありませんでした。.\n\n正しいパスワードを入力してください。");
    EXPECT_NE(loaded(1006).find("\x81\x42.\n\n"), std::string::npos);
    EXPECT_EQ(qms::win::cp932::toUtf8(loaded(1008)),
              "ヘルプを起動するのに必要なメモリが足りません。.\n\n"
              "いくつかのWindowsアプリケーションを終了して、やり直してください。");
    EXPECT_NE(loaded(1008).find("\x81\x42.\n\n"), std::string::npos);
    // Sixteen strings, 1000 to 1015, and nothing around them.
    for (UINT id = 1000; id <= 1015; ++id) EXPECT_NE(qms::win::kernel::findString(id), nullptr) << id;
    EXPECT_EQ(qms::win::kernel::findString(999), nullptr);
    EXPECT_EQ(qms::win::kernel::findString(1016), nullptr);
}

// GetIniEntries is not called here: the buffers must already be filled once the SaverWorld exists.
// The sizes include the terminating null, so "control.ini" needs 12 of the 13 bytes in szIniFile.
TEST(GetIniEntries, FillsTheBuffersOfTheirSizes) {
    SaverWorld w;
    EXPECT_EQ(sizeof szIsPassword, 22u);
    EXPECT_EQ(sizeof szIniFile, 13u);
    EXPECT_EQ(sizeof szScreenSaver, 22u);
    EXPECT_EQ(sizeof szPassword, 16u);
    EXPECT_EQ(sizeof szSeq, 16u);
    EXPECT_EQ(sizeof szLoc, 16u);
    EXPECT_EQ(sizeof szMovieNo, 16u);
    EXPECT_EQ(sizeof szVolume, 16u);
    EXPECT_EQ(sizeof szDifferentPW, 255u);
    EXPECT_EQ(sizeof szChangePW, 30u);
    EXPECT_EQ(sizeof szBadOldPW, 255u);
    EXPECT_EQ(sizeof szHelpFile, 13u);
    EXPECT_EQ(sizeof szNoHelpMemory, 255u);
    EXPECT_EQ(sizeof szAppName, 40u);
    EXPECT_STREQ(szIsPassword, "PWProtected");
    EXPECT_STREQ(szIniFile, "control.ini");
    EXPECT_STREQ(szScreenSaver, "Screen Saver");
    EXPECT_STREQ(szPassword, "\x83\x70\x83\x58\x83\x8F\x81\x5B\x83\x68");
    EXPECT_EQ(std::string(szSeq), kSeq);
    EXPECT_EQ(std::string(szLoc), kLoc);
    EXPECT_EQ(std::string(szVolume), kVolume);
    EXPECT_STREQ(szMovieNo, "MovieNo");
    // Compared with the text read through the larger buffer, so a message truncated at 255 bytes
    // would fail.
    EXPECT_EQ(std::string(szDifferentPW), loaded(1004));
    EXPECT_EQ(std::string(szChangePW), loaded(1005));
    EXPECT_EQ(std::string(szBadOldPW), loaded(1006));
    EXPECT_STREQ(szHelpFile, "control.hlp");
    EXPECT_EQ(std::string(szNoHelpMemory), loaded(1008));
    EXPECT_STREQ(szAppName, "ScreenSaver.QuellMoor Movie");
}

// Each row reads a control.ini (or none) into the program's settings.
struct IniSettingsCase {
    const char* name;
    const char* file;  // nullptr: no control.ini at all
    // The expected values take the types of the program's own variables, so signedness is part of
    // the check: -1 stays -1 for password.
    decltype(::seq) wantSeq;
    decltype(::loc) wantLoc;
    decltype(::volume) wantVolume;
    decltype(::MovieNo) wantMovieNo;
    decltype(::password) wantPassword;
};

const std::string kOtherSections = "[Screen Saver]\r\nPassword=x\r\n[ScreenSaver.Other]\r\n" + kSeq + "=3\r\n";
const std::string kAllValues = "[boot]\r\nshell=progman.exe\r\n" + kSection + kSeq + "=7\r\n" + kLoc + "=2\r\n" +
                               kVolume + "=9\r\nMovieNo=12\r\nPWProtected=1\r\n";
// 65535 is 0xFFFF, all sixteen bits set, which the signed flag has to read as -1.
const std::string kFlagAllOnes = kSection + "PWProtected=65535\r\n";

// The rows keep c_str() pointers into the strings above, so those must be defined earlier in this
// file and stay unchanged while the tests run.
const IniSettingsCase kIniSettingsCases[] = {
    {"defaults without control.ini", nullptr, 0, 0, 5, 0, 0},
    {"defaults without the section", kOtherSections.c_str(), 0, 0, 5, 0, 0},
    {"values without clamping", kAllValues.c_str(), 7, 2, 9, 12, 1},
    {"protection flag is signed", kFlagAllOnes.c_str(), 0, 0, 5, 0, -1},
};

TEST(GetIniSettings, ReadsTheFileOrTheDefaults) {
    for (const IniSettingsCase& c : kIniSettingsCases) {
        SCOPED_TRACE(c.name);
        SaverWorld w;
        if (c.file) w.windir.write("control.ini", c.file);
        // Every call overwrites what the program changed in memory.
        for (int call = 1; call <= 2; ++call) {
            SCOPED_TRACE(call == 1 ? "first read" : "read again after changes in memory");
            // No row expects 99, nor 3 for MovieNo or 1 for volume, so a variable that
            // GetIniSettings leaves untouched fails on either pass.
            seq = loc = 99;
            MovieNo = call == 1 ? 99 : 3;
            volume = call == 1 ? 99 : 1;
            password = 99;
            GetIniSettings();
            EXPECT_EQ(seq, c.wantSeq);
            EXPECT_EQ(loc, c.wantLoc);
            EXPECT_EQ(volume, c.wantVolume);
            EXPECT_EQ(MovieNo, c.wantMovieNo);
            EXPECT_EQ(password, c.wantPassword);
        }
    }
}

TEST(WriteProfileInt, WritesUnsignedDecimal) {
    SaverWorld w;
    WriteProfileInt(szAppName, szSeq, 0);
    EXPECT_EQ(w.windir.read("control.ini"), kSection + kSeq + "=0\r\n");
    // The second write must replace the value on the existing line; an appended second line would
    // break the comparison.
    WriteProfileInt(szAppName, szSeq, 5);
    EXPECT_EQ(w.windir.read("control.ini"), kSection + kSeq + "=5\r\n");
    // -1 is written as its unsigned 16-bit value, 65535. Reading it back gives 65535 in seq,
    // unlike the signed password flag.
    WriteProfileInt(szAppName, szSeq, -1);
    EXPECT_EQ(w.windir.read("control.ini"), kSection + kSeq + "=65535\r\n");
    GetIniSettings();
    EXPECT_EQ(seq, 65535u);
}

TEST(WriteProfileInt, TheDialogsFiveKeysReadBackTheSame) {
    SaverWorld w;
    w.windir.write("control.ini",
                   "; mine\r\n[Screen Saver]\r\n\x83\x70\x83\x58\x83\x8F\x81\x5B\x83\x68=\x91\x92\r\n");
    WriteProfileInt(szAppName, szSeq, 1);
    WriteProfileInt(szAppName, szLoc, 2);
    WriteProfileInt(szAppName, szVolume, 7);
    WriteProfileInt(szAppName, szMovieNo, 4);
    WriteProfileInt(szAppName, szIsPassword, 1);
    EXPECT_EQ(w.windir.read("control.ini"),
              "; mine\r\n[Screen Saver]\r\n\x83\x70\x83\x58\x83\x8F\x81\x5B\x83\x68=\x91\x92\r\n" + kSection + kSeq +
                  "=1\r\n" + kLoc + "=2\r\n" + kVolume + "=7\r\nMovieNo=4\r\nPWProtected=1\r\n");
    GetIniSettings();
    EXPECT_EQ(seq, 1u);
    EXPECT_EQ(loc, 2u);
    EXPECT_EQ(volume, 7u);
    EXPECT_EQ(MovieNo, 4u);
    EXPECT_EQ(password, 1);
    // Writing them again changes nothing in the file.
    std::string before = w.windir.read("control.ini");
    WriteProfileInt(szAppName, szSeq, 1);
    WriteProfileInt(szAppName, szVolume, 7);
    EXPECT_EQ(w.windir.read("control.ini"), before);
}
