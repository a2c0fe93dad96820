// SPDX-License-Identifier: GPL-3.0-or-later
// Drive letters: drives.ini, auto-detected discs, DOS paths, OpenFile,
// GetDriveType and SetErrorMode, against real folders.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/test_host.h"
#include "win/kernel/cp932.h"
#include "win/kernel/drives.h"
#include "win/win16.h"

namespace fs = std::filesystem;
using qms::test::TempDir;
using qms::test::TestWorld;
using qms::win::kernel::opticalMountPoints;
using qms::win::kernel::resolveDosPath;

namespace {

// Resolves symbolic links, so the comparison still holds where the temporary folder is itself
// reached through one. It throws if the path does not exist, so create the file first.
std::string real(const fs::path& p) { return fs::canonical(p).string(); }

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    // Empty when the variable was not set, which differs from set to "".
    std::optional<std::string> old_;
};

}  // namespace

TEST(DrivesIni, TypesAndLetters) {
    TestWorld w;
    TempDir c, d, e, f;
    w.windir.write("drives.ini",
                   "; my drives\r\n"
                   "[Drives]\r\n"
                   "A=removable\r\n"
                   "B=1\r\n"
                   "C=fixed," +
                       c.str() +
                       "\r\n"
                       "d = remote , " +
                       d.str() +
                       " \r\n"
                       "E=CDROM," +
                       e.str() +
                       "\r\n"
                       "F=7," +
                       f.str() +
                       "\r\n"
                       "G=0\r\n"
                       "[Other]\r\n"
                       "H=fixed,/\r\n");
    const UINT expected[26] = {2, 1, 3, 4, 4, 7, 0};
    for (int i = 0; i < 26; ++i) {
        SCOPED_TRACE(std::string(1, char('A' + i)) + ":");
        EXPECT_EQ(GetDriveType(INT(i)), expected[i]);
    }
    EXPECT_EQ(GetDriveType(-1), 0u);
    EXPECT_EQ(GetDriveType(26), 0u);
}

TEST(DrivesIni, HomeFolder) {
    TestWorld w;
    TempDir home;
    // HOME must point at the test's folder before the first path is resolved, because "~" is
    // expanded from it.
    ScopedEnv env("HOME", home.str());
    home.write("dosc/QMMV.SD", "[Define]\r\nNumMovie=2\r\n");
    // Both forms are needed: "~/" with a folder after it, and "~" alone.
    w.windir.write("drives.ini", "[Drives]\r\nC=fixed,~/dosc\r\nD=fixed,~\r\n");
    EXPECT_EQ(resolveDosPath("C:\\QMMV.SD"), real(home.path() / "dosc/QMMV.SD"));
    EXPECT_EQ(resolveDosPath("D:\\dosc\\qmmv.sd"), real(home.path() / "dosc/QMMV.SD"));
}

TEST(DrivesIni, MalformedLinesAreSkippedWithAWarning) {
    TestWorld w;
    w.context->trace().enable("drive");
    TempDir c, e, h;
    w.windir.write("drives.ini",
                   "stray line\r\n"
                   "[Drives]\r\n"
                   "C=fixed," +
                       c.str() +
                       "\r\n"
                       "CD=fixed,/tmp\r\n"
                       "D=floppy,/tmp\r\n"
                       "E=cdrom," +
                       e.str() +
                       "\r\n"
                       "F=256\r\n"
                       "G=fixed,relative/path\r\n"
                       "no equals sign\r\n"
                       "C=remote,/tmp\r\n"
                       "H=remote," +
                       h.str() +
                       "\r\n"
                       "5=fixed,/tmp\r\n"
                       "[Drives]\r\n"
                       "I=fixed,/tmp\r\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(GetDriveType(2), 3u);  // C: from its first line
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(GetDriveType(3), 0u);
    EXPECT_EQ(GetDriveType(4), 4u);
    EXPECT_EQ(GetDriveType(5), 0u);
    EXPECT_EQ(GetDriveType(6), 0u);
    EXPECT_EQ(GetDriveType(7), 4u);  // the rest of the file still counts
    EXPECT_EQ(GetDriveType(8), 0u);  // a second [Drives] section is ignored
    const char* lines[] = {
        "line 1:", "line 4:", "line 5:", "line 7:", "line 8:", "line 9:", "line 10:", "line 12:", "line 13:"};
    for (const char* l : lines) {
        SCOPED_TRACE(l);
        EXPECT_NE(w.traceText.find(std::string("drive: drives.ini ") + l), std::string::npos) << w.traceText;
        EXPECT_NE(err.find(std::string("qmsmov: drives.ini ") + l), std::string::npos) << err;
    }
    // One line on standard error for each of them, and nothing else.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), long(std::size(lines))) << err;
    EXPECT_NE(err.find("unknown drive type \"floppy\""), std::string::npos);
    EXPECT_NE(err.find("C: is already given on line 3"), std::string::npos);
}

// The file is looked at again after it has been read once, so an edit takes effect within the same
// running world.
TEST(DrivesIni, ChangesAreSeen) {
    TestWorld w;
    TempDir c;
    w.windir.write("drives.ini", "[Drives]\r\nC=fixed," + c.str() + "\r\n");
    EXPECT_EQ(GetDriveType(2), 3u);
    w.windir.write("drives.ini", "[Drives]\r\nC=remote," + c.str() + "\r\nXX\r\n");
    // The second text holds the malformed line XX; capturing keeps its warning out of the test
    // output.
    testing::internal::CaptureStderr();
    EXPECT_EQ(GetDriveType(2), 4u);
    testing::internal::GetCapturedStderr();
}

TEST(DrivesAuto, MountsFileParsing) {
    // The file system type decides, not the device: iso9660 and udf count, even on a loop device.
    // A space in a folder name is written as the octal escape \040 and must be decoded. The last
    // line has no line break and still counts.
    const char* mounts =
        "/dev/sda1 / ext4 rw,relatime 0 0\n"
        "/dev/sr0 /media/user/QUELLMOOR iso9660 ro,nosuid 0 0\n"
        "tmpfs /tmp tmpfs rw 0 0\n"
        "/dev/sr1 /media/user/MY\\040DISC udf ro 0 0\n"
        "/dev/loop0 /mnt/iso iso9660 ro 0 0";
    auto points = opticalMountPoints(mounts);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0], "/media/user/QUELLMOOR");
    EXPECT_EQ(points[1], "/media/user/MY DISC");
    EXPECT_EQ(points[2], "/mnt/iso");
    EXPECT_TRUE(opticalMountPoints("").empty());
    // Lines with too few fields are passed over without a failure.
    EXPECT_TRUE(opticalMountPoints("garbage\n\n   \nx y\n").empty());
}

TEST(DrivesAuto, WithoutDrivesIniOnlyMountedDiscsFromD) {
    TestWorld w;
    // What is mounted differs between machines, so the expectation is computed from this machine's
    // own mounts.
    std::ifstream in("/proc/self/mounts");
    std::ostringstream s;
    s << in.rdbuf();
    // D: to Z: are 23 letters, so further discs get none.
    size_t discs = std::min<size_t>(opticalMountPoints(s.str()).size(), 23);
    for (int i = 0; i < 26; ++i) {
        SCOPED_TRACE(i);
        // With two discs mounted, numbers 3 and 4 (D: and E:) are drives of type 4 and all others
        // give 0, C: included.
        bool disc = i >= 3 && size_t(i) < 3 + discs;
        EXPECT_EQ(GetDriveType(INT(i)), disc ? 4u : 0u);
    }
}

TEST(DosPaths, ResolvedWithoutRegardToCase) {
    TestWorld w;
    TempDir disc;
    disc.write("QMMV.SD", "x");
    disc.write("movie/001.mov", "m");
    disc.write("映画/予告.MOV", "j");
    w.windir.write("drives.ini", "[Drives]\r\nE=cdrom," + disc.str() + "\r\n");
    // Results are compared with the real names on disk, which shows that the stored spelling is
    // returned and not the one asked for.
    EXPECT_EQ(resolveDosPath("E:\\QMMV.SD"), real(disc.path() / "QMMV.SD"));
    EXPECT_EQ(resolveDosPath("e:\\qmmv.sd"), real(disc.path() / "QMMV.SD"));
    EXPECT_EQ(resolveDosPath("E:\\MOVIE\\001.MOV"), real(disc.path() / "movie/001.mov"));
    EXPECT_EQ(resolveDosPath("E:/Movie/001.Mov"), real(disc.path() / "movie/001.mov"));
    // A path without a backslash after the colon is taken from the drive's root, as there is no
    // current folder to start from here.
    EXPECT_EQ(resolveDosPath("E:MOVIE\\.\\001.MOV"), real(disc.path() / "movie/001.mov"));
    EXPECT_EQ(resolveDosPath("E:\\MOVIE\\..\\QMMV.SD"), real(disc.path() / "QMMV.SD"));
    // A CP932 path reaches a UTF-8 name; its 0x5C trail byte (予 is 0x97 0x5C) does not split it.
    std::string jp = "E:\\" + qms::win::cp932::fromUtf8("映画") + "\\" + qms::win::cp932::fromUtf8("予告") + ".mov";
    EXPECT_EQ(resolveDosPath(jp), real(disc.path() / "映画/予告.MOV"));
    // The root alone resolves to the drive's folder itself.
    EXPECT_EQ(resolveDosPath("E:\\"), real(disc.path()));
    // The next four have no result: a missing file, a letter that is not given, a path without a
    // letter, and an empty path.
    EXPECT_EQ(resolveDosPath("E:\\MOVIE\\002.MOV"), std::nullopt);
    EXPECT_EQ(resolveDosPath("F:\\QMMV.SD"), std::nullopt);
    EXPECT_EQ(resolveDosPath("QMMV.SD"), std::nullopt);
    EXPECT_EQ(resolveDosPath(""), std::nullopt);
}

TEST(DosPaths, NeverLeaveTheDrivesFolder) {
    TestWorld w;
    TempDir top;
    top.write("outside.txt", "secret");
    top.write("disc/inside.txt", "ok");
    top.write("disc/sub/x.txt", "ok");
    // Three links test the border: one to a file outside, one to the folder above, and a relative
    // one that stays inside. Links that lead out are refused, while the inner one resolves to its
    // target.
    fs::create_symlink(top.path() / "outside.txt", top.path() / "disc/link-out");
    fs::create_symlink(top.path(), top.path() / "disc/dir-out");
    fs::create_symlink("inside.txt", top.path() / "disc/link-in");
    w.windir.write("drives.ini", "[Drives]\r\nE=fixed," + (top.path() / "disc").string() + "\r\n");
    EXPECT_EQ(resolveDosPath("E:\\..\\outside.txt"), std::nullopt);
    // One ".." is used up by leaving sub; the second would climb above the drive's root.
    EXPECT_EQ(resolveDosPath("E:\\sub\\..\\..\\outside.txt"), std::nullopt);
    EXPECT_EQ(resolveDosPath("E:\\link-out"), std::nullopt);
    EXPECT_EQ(resolveDosPath("E:\\dir-out\\outside.txt"), std::nullopt);
    EXPECT_EQ(resolveDosPath("E:\\LINK-IN"), real(top.path() / "disc/inside.txt"));
    OFSTRUCT of;
    EXPECT_EQ(OpenFile("E:\\..\\outside.txt", &of, OF_EXIST), HFILE_ERROR);
    EXPECT_EQ(OpenFile("E:\\link-out", &of, OF_EXIST), HFILE_ERROR);
    // The same drive still opens an ordinary file, so the refusals above are not caused by a
    // broken set-up.
    EXPECT_NE(OpenFile("E:\\sub\\X.TXT", &of, OF_EXIST), HFILE_ERROR);
    // Creating a file through a path that leaves the folder is refused too.
    EXPECT_FALSE(WritePrivateProfileString("A", "k", "v", "E:\\..\\evil.ini"));
    EXPECT_FALSE(WritePrivateProfileString("A", "k", "v", "E:\\dir-out\\evil.ini"));
    // Both writes would have landed on this one file, so its absence confirms that neither reached
    // the disk, whatever they returned.
    EXPECT_FALSE(fs::exists(top.path() / "evil.ini"));
}

TEST(OpenFileExist, FindsFilesAndFillsTheStructure) {
    TestWorld w;
    w.context->trace().enable("drive");
    TempDir c, e;
    c.write("QMMV.SD", "[Define]\r\n");
    e.write("sub/file.txt", "");
    w.windir.write("drives.ini", "[Drives]\r\nC=fixed," + c.str() + "\r\nE=cdrom," + e.str() + "\r\n");
    OFSTRUCT of;
    HFILE h = OpenFile("c:\\qmmv.sd", &of, OF_EXIST);
    EXPECT_NE(h, HFILE_ERROR);
    EXPECT_GT(h, 0);
    EXPECT_STREQ(of.szPathName, "C:\\QMMV.SD");
    EXPECT_EQ(of.nErrCode, 0u);
    EXPECT_EQ(of.fFixedDisk, 1);
    EXPECT_EQ(of.cBytes, sizeof of);

    EXPECT_EQ(OpenFile("E:\\QMMV.SD", &of, OF_EXIST), HFILE_ERROR);
    EXPECT_EQ(of.nErrCode, 2u);
    EXPECT_EQ(of.fFixedDisk, 0);
    EXPECT_STREQ(of.szPathName, "E:\\QMMV.SD");
    EXPECT_EQ(OpenFile("E:\\SUB", &of, OF_EXIST), HFILE_ERROR);  // a folder is not a file
    EXPECT_NE(OpenFile("E:/sub/FILE.TXT", &of, OF_EXIST), HFILE_ERROR);
    EXPECT_STREQ(of.szPathName, "E:\\SUB\\FILE.TXT");
    EXPECT_EQ(OpenFile("D:\\QMMV.SD", &of, OF_EXIST), HFILE_ERROR);
    EXPECT_EQ(OpenFile("E:\\SUB\\FILE.TXT", nullptr, OF_EXIST) != HFILE_ERROR, true);
    // Other styles are not provided and say so.
    testing::internal::CaptureStderr();
    EXPECT_EQ(OpenFile("C:\\QMMV.SD", &of, OF_READ), HFILE_ERROR);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("only OF_EXIST"), std::string::npos);
    EXPECT_NE(w.traceText.find("drive: OpenFile(\"c:\\qmmv.sd\", 0x4000) = 5\n"), std::string::npos) << w.traceText;
    EXPECT_NE(w.traceText.find("drive: OpenFile(\"E:\\QMMV.SD\", 0x4000) = -1\n"), std::string::npos);
}

TEST(OpenFileExist, NamesWithoutADriveAreInTheWindowsFolder) {
    TestWorld w;
    // The file's name has a capital letter and the call uses none, so the search ignores case here
    // too.
    w.windir.write("Control.ini", "");
    OFSTRUCT of;
    EXPECT_NE(OpenFile("control.ini", &of, OF_EXIST), HFILE_ERROR);
    EXPECT_EQ(OpenFile("nothere.ini", &of, OF_EXIST), HFILE_ERROR);
    EXPECT_EQ(OpenFile("..\\x", &of, OF_EXIST), HFILE_ERROR);
}

TEST(OpenFileExist, LongPathsAreCutInTheStructure) {
    TestWorld w;
    TempDir c;
    w.windir.write("drives.ini", "[Drives]\r\nC=fixed," + c.str() + "\r\n");
    // The path has 203 characters (3 + 200). The file does not exist, but the path is stored all
    // the same, so the cut must hold for failed calls as well.
    std::string longPath = "C:\\" + std::string(200, 'a');
    OFSTRUCT of;
    EXPECT_EQ(OpenFile(longPath.c_str(), &of, OF_EXIST), HFILE_ERROR);
    // The field holds 128 bytes: 127 characters and the terminating zero.
    EXPECT_EQ(std::strlen(of.szPathName), 127u);
}

TEST(GetDriveTypeTrace, EachCallIsTraced) {
    TestWorld w;
    TempDir c;
    w.windir.write("drives.ini", "[Drives]\r\nC=fixed," + c.str() + "\r\n");
    w.context->trace().enable("drive");
    GetDriveType(2);
    GetDriveType(3);
    EXPECT_NE(w.traceText.find("drive: GetDriveType(2) C: = 3\n"), std::string::npos) << w.traceText;
    // A letter that is not given is traced like any other, with the result 0.
    EXPECT_NE(w.traceText.find("drive: GetDriveType(3) D: = 0\n"), std::string::npos) << w.traceText;
}

TEST(SetErrorModeTest, ReturnsThePreviousMode) {
    TestWorld w;
    // The mode starts at 0. Each later call returns what the one before it set, so the order of
    // these three lines matters.
    EXPECT_EQ(SetErrorMode(0xFFFF), 0u);
    EXPECT_EQ(SetErrorMode(SEM_FAILCRITICALERRORS), 0xFFFFu);
    EXPECT_EQ(SetErrorMode(0), UINT(SEM_FAILCRITICALERRORS));
}

// drives.ini is UTF-8 by design: a byte-order mark an editor put in front of
// [Drives] is no part of that line.
TEST(DrivesIni, AByteOrderMarkIsSkipped) {
    TestWorld w;
    TempDir c;
    w.windir.write("drives.ini", "\xEF\xBB\xBF[Drives]\r\nC=fixed," + c.str() + "\r\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(GetDriveType(2), 3u);
    // Without the skip the first line would not be recognised as [Drives]: it would bring a
    // warning, and C: would not exist.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Capped as profile files are: a huge file is not read at all (the hole
// after the first lines keeps the test's file small on disk).
TEST(DrivesIni, AFileLargerThanAProfileFileIsNotRead) {
    TestWorld w;
    w.context->trace().enable("drive");
    TempDir c;
    auto ini = w.windir.write("drives.ini", "[Drives]\r\nC=fixed," + c.str() + "\r\n");
    // 64 MiB plus one byte, the smallest size above the limit.
    fs::resize_file(ini, (size_t(64) << 20) + 1);
    testing::internal::CaptureStderr();
    // The file is refused as a whole. C: stays unknown although its line lies at the very start,
    // so nothing is taken from a partial read.
    EXPECT_EQ(GetDriveType(2), 0u);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("qmsmov: drives.ini cannot be read (File too large): no drive letters"), std::string::npos)
        << err;
    EXPECT_NE(w.traceText.find("drive: drives.ini cannot be read"), std::string::npos);
}

// Set-ups that find no disc without being wrong lines: a folder that is not
// there, and a searched drive with movies but no catalogue. Each is said once
// on standard error and on the trace; the letters stay as given.
TEST(DrivesIni, MissingFoldersAndMoviesWithoutACatalogueAreSaid) {
    TestWorld w;
    w.context->trace().enable("drive");
    TempDir disc, copy, loose, empty, floppy;
    disc.write("qmmv.sd", "[Define]\r\nNumMovie=1\r\n");
    disc.write("movie/001.mov", "m");
    copy.write("MOVIE/001.MOV", "m");    // the catalogue was lost
    loose.write("clip.Mov", "m");        // movies in the root
    floppy.write("MOVIE/001.MOV", "m");  // a floppy is never searched
    w.windir.write("drives.ini",
                   "[Drives]\r\n"
                   "A=removable," +
                       floppy.str() +
                       "\r\n"
                       "C=fixed," +
                       disc.str() +
                       "\r\n"
                       "D=cdrom," +
                       copy.str() +
                       "\r\n"
                       "E=remote," +
                       loose.str() +
                       "\r\n"
                       "F=fixed," +
                       empty.str() +
                       "\r\n"
                       "G=cdrom," +
                       empty.str() + "/not-there\r\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(GetDriveType(6), 4u) << "G: exists with its type";
    std::string err = testing::internal::GetCapturedStderr();
    const std::string said[] = {
        "drives.ini line 7: the folder \"" + empty.str() + "/not-there\" of G: is not there",
        "drive D: (\"" + copy.str() + "\") holds movie files but no catalogue QMMV.SD",
        "drive E: (\"" + loose.str() + "\") holds movie files but no catalogue QMMV.SD",
    };
    for (const std::string& s : said) {
        EXPECT_NE(err.find("qmsmov: " + s), std::string::npos) << err;
        EXPECT_NE(w.traceText.find("drive: " + s), std::string::npos) << w.traceText;
    }
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), long(std::size(said))) << err;
    EXPECT_EQ(err.find("line skipped"), std::string::npos);
}
