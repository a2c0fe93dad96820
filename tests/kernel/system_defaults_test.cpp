// SPDX-License-Identifier: GPL-3.0-or-later
// The system-wide files that stand in for a Windows folder's missing
// control.ini and drives.ini: which one is read, what the first write makes
// of it, and that it is never written; and where the folders are.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/test_host.h"
#include "win/kernel/profile_files.h"
#include "win/kernel/settings_folders.h"
#include "win/win16.h"

namespace fs = std::filesystem;
using qms::test::TempDir;
using qms::test::TestWorld;
namespace kernel = qms::win::kernel;

namespace {

struct SystemWorld : TestWorld {
    TempDir first, second;
    SystemWorld() { context->setSystemFolders({first.str() + "/qmsmov", second.str() + "/qmsmov"}); }
};

std::string readValue(const char* section, const char* key, const char* file = "control.ini") {
    char buf[64];
    int n = GetPrivateProfileString(section, key, "absent", buf, sizeof buf, file);
    return std::string(buf, size_t(n));
}

std::string fileBytes(const fs::path& p) { return kernel::readProfileBytes(p.string()).value_or(std::string()); }

}  // namespace

TEST(SystemFolders, FromTheEnvironmentsValues) {
    struct Row {
        const char* xdg;
        std::vector<std::string> folders;
    } rows[] = {
        {"", {"/etc/xdg/qmsmov"}},
        {"/etc/xdg", {"/etc/xdg/qmsmov"}},
        {"/opt/site/:/etc/xdg", {"/opt/site/qmsmov", "/etc/xdg/qmsmov"}},
        {"relative:/srv/conf::", {"/srv/conf/qmsmov"}},  // relative and empty entries are skipped
        {"relative", {"/etc/xdg/qmsmov"}},
        {"/", {"/qmsmov"}},
    };
    for (const Row& r : rows) EXPECT_EQ(kernel::systemFoldersFrom(r.xdg), r.folders) << '"' << r.xdg << '"';

    EXPECT_EQ(kernel::windowsFolderFrom("/w", "/x", "/h"), "/w");
    EXPECT_EQ(kernel::windowsFolderFrom("", "/x", "/h"), "/x/qmsmov");
    EXPECT_EQ(kernel::windowsFolderFrom("", "", "/h"), "/h/.config/qmsmov");
    EXPECT_EQ(kernel::windowsFolderFrom("", "", ""), std::nullopt);
}

TEST(SystemDefaults, TheFirstSystemFileStandsInForAMissingOne) {
    SystemWorld w;
    w.second.write("qmsmov/control.ini", "[App]\r\nx=second\r\ny=2\r\n");
    EXPECT_EQ(readValue("App", "x"), "second");
    EXPECT_EQ(GetPrivateProfileInt("App", "y", 0, "control.ini"), 2u);

    // The first folder that has the file wins; a folder in its place is no file.
    w.first.write("qmsmov/control.ini", "[App]\r\nx=first\r\n");
    EXPECT_EQ(readValue("App", "x"), "first");
    fs::remove(w.first.path() / "qmsmov/control.ini");
    fs::create_directories(w.first.path() / "qmsmov/control.ini");
    EXPECT_EQ(readValue("App", "x"), "second");

    // The user's own file, once there, is the only one read, even without the key.
    w.windir.write("control.ini", "[App]\r\ny=9\r\n");
    EXPECT_EQ(readValue("App", "x"), "absent");
    EXPECT_EQ(GetPrivateProfileInt("App", "y", 0, "control.ini"), 9u);
    // So is a link of the user's that leads nowhere.
    fs::remove(w.windir.path() / "control.ini");
    fs::create_symlink(w.windir.path() / "elsewhere.ini", w.windir.path() / "control.ini");
    EXPECT_EQ(readValue("App", "x"), "absent");
}

TEST(SystemDefaults, OnlyFilesRightInTheWindowsFolder) {
    SystemWorld w;
    TempDir disc;
    w.second.write("qmsmov/sub/control.ini", "[App]\r\nx=sub\r\n");
    w.second.write("qmsmov/QMMV.SD", "[App]\r\nx=disc\r\n");
    w.windir.write("drives.ini", "[Drives]\r\nE=cdrom," + disc.str() + "\r\n");
    fs::create_directory(w.windir.path() / "sub");
    EXPECT_EQ(readValue("App", "x", "sub\\control.ini"), "absent");
    EXPECT_EQ(readValue("App", "x", "E:\\QMMV.SD"), "absent");  // a drive's file is the drive's
}

TEST(SystemDefaults, TheFirstWriteStartsFromTheSystemFileAndLeavesItAlone) {
    SystemWorld w;
    const std::string system = "; the site's settings\r\n[App]\r\nx=1\r\n[Other]\r\nkeep=yes\r\n";
    const fs::path sysPath = w.second.write("qmsmov/control.ini", system);
    ::chmod(sysPath.c_str(), 0644);

    // Held writes, as the configure dialog's OK makes them.
    ASSERT_TRUE(BeginProfileWrites("control.ini"));
    WritePrivateProfileString("App", "x", "2", "control.ini");
    WritePrivateProfileString("App", "new", "3", "control.ini");
    ASSERT_TRUE(EndProfileWrites("control.ini"));
    EXPECT_EQ(w.windir.read("control.ini"),
              "; the site's settings\r\n[App]\r\nx=2\r\nnew=3\r\n[Other]\r\nkeep=yes\r\n");
    struct stat st;
    ASSERT_EQ(::stat((w.windir.path() / "control.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u) << "the user's file is the user's alone, whatever the system file's mode";
    EXPECT_EQ(fileBytes(sysPath), system);

    // From now on the user's file is read and written; the system's stays.
    EXPECT_TRUE(WritePrivateProfileString("App", "x", "4", "control.ini"));
    EXPECT_EQ(readValue("App", "x"), "4");
    EXPECT_EQ(readValue("Other", "keep"), "yes");
    EXPECT_EQ(fileBytes(sysPath), system);
}

// Saving what the system file already says still makes the user's file:
// from then on the user's settings no longer follow the system's.
TEST(SystemDefaults, AFirstWriteThatChangesNothingStillMakesTheUsersFile) {
    SystemWorld w;
    w.first.write("qmsmov/control.ini", "[App]\nx=1\n");
    EXPECT_TRUE(WritePrivateProfileString("App", "x", "1", "control.ini"));
    EXPECT_EQ(w.windir.read("control.ini"), "[App]\nx=1\n");
    // Deleting what is not there makes no file.
    fs::remove(w.windir.path() / "control.ini");
    fs::remove(w.first.path() / "qmsmov/control.ini");
    EXPECT_TRUE(WritePrivateProfileString("App", "x", nullptr, "control.ini"));
    EXPECT_FALSE(fs::exists(w.windir.path() / "control.ini"));
}

TEST(SystemDefaults, AnUnreadableSystemFileReadsAndStartsAsNone) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads any file";
    SystemWorld w;
    const fs::path sysPath = w.first.write("qmsmov/control.ini", "[App]\r\nx=1\r\n");
    ::chmod(sysPath.c_str(), 0);
    EXPECT_EQ(readValue("App", "x"), "absent");
    EXPECT_TRUE(WritePrivateProfileString("App", "y", "2", "control.ini"));
    EXPECT_EQ(w.windir.read("control.ini"), "[App]\r\ny=2\r\n");
}

TEST(SystemDefaults, DrivesIniToo) {
    SystemWorld w;
    TempDir share, own;
    w.first.write("qmsmov/drives.ini", "[Drives]\r\nM=remote," + share.str() + "\r\n");
    EXPECT_EQ(GetDriveType(12), 4u);  // M:
    // The user's own drives.ini replaces the system's whole.
    w.windir.write("drives.ini", "[Drives]\r\nN=fixed," + own.str() + "\r\n");
    EXPECT_EQ(GetDriveType(12), 0u);
    EXPECT_EQ(GetDriveType(13), 3u);
}
