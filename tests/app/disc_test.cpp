// SPDX-License-Identifier: GPL-3.0-or-later
// The walk over the drive letters for the movie disc, against real folders
// mapped with drives.ini in a temporary Windows folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/saver_world.h"

using qms::test::SaverWorld;
using qms::test::TempDir;

namespace {

// One drive of a case: its drives.ini type and what its folder holds.
struct DriveSpec {
    char letter;
    const char* type;       // as drives.ini writes it
    const char* catalogue;  // the catalogue's bytes, or nullptr for none
    // A trailing slash makes a folder of this name instead of a file; such a row leaves catalogue
    // at nullptr.
    const char* name = "QMMV.SD";
};

struct WalkRow {
    const char* what;
    std::vector<DriveSpec> drives;
    INT result;
    // 0 when the walk finds nothing.
    char drive;
    UINT movieNum;  // MovieNum afterwards (it starts at 77)
};

// The two counts differ so that MovieNum tells which drive's catalogue was read.
const char* kThree = "[Define]\r\nNumMovie=3\r\n";
const char* kFive = "[Define]\r\nNumMovie=5\r\n";

}  // namespace

TEST(SerchMyDrive, WalkTable) {
    const WalkRow rows[] = {
        {"catalogues on D: and E: take D:", {{'D', "cdrom", kThree}, {'E', "cdrom", kFive}}, 1, 'D', 3},
        {"a fixed C: before the CD-ROM E:", {{'C', "fixed", kFive}, {'E', "cdrom", kThree}}, 1, 'C', 5},
        {"a floppy is never found", {{'A', "removable", kThree}}, 0, 0, 77},
        {"no catalogue anywhere", {{'C', "fixed", nullptr}, {'E', "cdrom", nullptr}}, 0, 0, 77},
        {"type 1 at B: ends the walk", {{'B', "1", nullptr}, {'D', "cdrom", kThree}}, 0, 0, 77},
        {"type 1 at A: ends the walk at B:", {{'A', "1", nullptr}, {'B', "fixed", kThree}}, 0, 0, 77},
        {"NumMovie 12", {{'E', "cdrom", "[Define]\r\nNumMovie=12\r\n"}}, 1, 'E', 12},
        {"no NumMovie in Define", {{'E', "cdrom", "[Define]\r\nOther=1\r\n[Movie-1]\r\nSTime=1\r\n"}}, 1, 'E', 0},
        {"an empty catalogue", {{'E', "cdrom", ""}}, 1, 'E', 0},
        {"a remote drive", {{'F', "remote", kFive}}, 1, 'F', 5},
        {"a type above 4", {{'G', "9", kThree}}, 1, 'G', 3},
        {"a type 2 by number", {{'G', "2", kThree}, {'H', "3", kFive}}, 1, 'H', 5},
        {"a lower-case catalogue name", {{'E', "cdrom", kFive, "qmmv.sd"}}, 1, 'E', 5},
        {"a folder of that name is no catalogue",
         {{'D', "cdrom", nullptr, "QMMV.SD/"}, {'E', "cdrom", kThree}},
         1,
         'E',
         3},
        {"Z: is the last letter", {{'Z', "fixed", kThree}}, 1, 'Z', 3},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        const WalkRow& r = rows[i];
        SCOPED_TRACE("row " + std::to_string(i) + ": " + r.what);
        SaverWorld w;
        std::vector<std::unique_ptr<TempDir>> folders;
        std::string ini;
        for (const DriveSpec& d : r.drives) {
            folders.push_back(std::make_unique<TempDir>());
            std::string name = d.name;
            if (name.back() == '/') std::filesystem::create_directories(folders.back()->path() / name);
            if (d.catalogue) folders.back()->write(name, d.catalogue);
            ini += std::string(1, d.letter) + "=" + d.type + "," + folders.back()->str() + "\r\n";
        }
        w.drives(ini);
        MovieNum = 77;
        EXPECT_EQ(SerchMyDrive(), r.result);
        EXPECT_EQ(drive, r.drive);
        EXPECT_EQ(MovieNum, r.movieNum);
        if (r.result) {
            EXPECT_EQ(std::string(fname), std::string(1, r.drive) + ":\\QMMV.SD");
        }
    }
}

// A: has a catalogue but is removable, C: is fixed but empty, and E: has the one to be found. The
// trace then shows which calls the walk made for each letter.
TEST(SerchMyDrive, TouchesOnlyWhatTheWalkNeeds) {
    SaverWorld w;
    TempDir a, c, e;
    a.write("QMMV.SD", kThree);
    e.write("QMMV.SD", kFive);
    w.drives("A=removable," + a.str() + "\r\nC=fixed," + c.str() + "\r\nE=cdrom," + e.str() + "\r\n");
    w.context->trace().enable("drive");
    w.context->trace().enable("profile");
    EXPECT_EQ(SerchMyDrive(), 1);
    EXPECT_EQ(drive, 'E');
    EXPECT_EQ(MovieNum, 5u);
    const std::string& t = w.traceText;
    EXPECT_NE(t.find("drive: SetErrorMode(0xFFFF) = 0x0000\n"), std::string::npos) << t;
    EXPECT_EQ(t.find("OpenFile(\"A:"), std::string::npos) << t;  // the floppy is never touched
    EXPECT_NE(t.find("drive: OpenFile(\"C:\\QMMV.SD\", 0x4000) = -1\n"), std::string::npos) << t;
    // This 5 is what OpenFile returned; the movie count of 5 comes from the profile read below.
    EXPECT_NE(t.find("drive: OpenFile(\"E:\\QMMV.SD\", 0x4000) = 5\n"), std::string::npos) << t;
    // Drives are numbered from 0 for A:, so 4 is E:; the 4 after the equals sign is its type.
    EXPECT_NE(t.find("drive: GetDriveType(4) E: = 4\n"), std::string::npos) << t;
    EXPECT_EQ(t.find("GetDriveType(5)"), std::string::npos) << t;  // the walk ends at the hit
    EXPECT_NE(t.find("profile: GetPrivateProfileInt(\"Define\", \"NumMovie\", 0, \"E:\\QMMV.SD\") = 5\n"),
              std::string::npos)
        << t;
    // One query per letter up to the hit, one existence test per fixed or remote drive.
    size_t queries = 0, tests = 0;
    for (size_t p = 0; (p = t.find("GetDriveType(", p)) != std::string::npos; ++p) ++queries;
    for (size_t p = 0; (p = t.find("OpenFile(", p)) != std::string::npos; ++p) ++tests;
    // A: to E:, with the unmapped B: and D: asked as well.
    EXPECT_EQ(queries, 5u);
    // C: and E: only.
    EXPECT_EQ(tests, 2u);
}

// D: holds a catalogue, so a walk that went on past B: would return 1.
TEST(SerchMyDrive, TypeOneStopsBeforeTheNextLetterIsAsked) {
    SaverWorld w;
    TempDir d;
    d.write("QMMV.SD", kThree);
    w.drives("B=1\r\nD=cdrom," + d.str() + "\r\n");
    w.context->trace().enable("drive");
    EXPECT_EQ(SerchMyDrive(), 0);
    EXPECT_NE(w.traceText.find("GetDriveType(1) B: = 1"), std::string::npos);
    // Number 2 is C:, the letter right after B:.
    EXPECT_EQ(w.traceText.find("GetDriveType(2)"), std::string::npos) << w.traceText;
}

TEST(SerchMyDrive, AMissKeepsTheLastTestedPathAndMovieNum) {
    SaverWorld w;
    TempDir c, f;
    w.drives("C=fixed," + c.str() + "\r\nF=remote," + f.str() + "\r\n");
    MovieNum = 9;
    // Set beforehand to show that a miss writes 0 to drive, while MovieNum keeps its 9.
    drive = 'Q';
    EXPECT_EQ(SerchMyDrive(), 0);
    EXPECT_EQ(drive, 0);
    EXPECT_EQ(MovieNum, 9u);
    EXPECT_STREQ(fname, "F:\\QMMV.SD");
}

// The catalogue appears between two calls in the same world, so the second call succeeds only if
// the first miss is not remembered.
TEST(SerchMyDrive, SearchesAfreshEachTime) {
    SaverWorld w;
    TempDir e;
    w.drives("E=cdrom," + e.str() + "\r\n");
    EXPECT_EQ(SerchMyDrive(), 0);
    e.write("QMMV.SD", "[Define]\r\nNumMovie=2\r\n");
    EXPECT_EQ(SerchMyDrive(), 1);
    EXPECT_EQ(drive, 'E');
    EXPECT_EQ(MovieNum, 2u);
}
