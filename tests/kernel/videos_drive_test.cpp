// SPDX-License-Identifier: GPL-3.0-or-later
// Videos drives: a drives.ini line of type "videos" gives a CD-ROM drive
// whose files are the disc the installed lister made of the folder. The
// lister here is a stand-in that names files; the movie layer's own lister
// is tested in tests/movies.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_host.h"
#include "win/kernel/drive_file.h"
#include "win/kernel/videos_drive.h"
#include "win/win16.h"

namespace fs = std::filesystem;
using qms::test::TempDir;
using qms::test::TestWorld;
using qms::win::kernel::openDriveFile;
using qms::win::kernel::setVideosLister;
using qms::win::kernel::VideosListing;

namespace {

const char kCatalogue[] = "[Define]\r\nNumMovie=2\r\n";

// A lister that takes the folder's "one.mp4" and "two.mkv" as movies 1 and
// 2, leaves out what else is there, and notes each folder it was asked for.
struct StandInLister {
    std::vector<std::string> asked;
    bool noMovies = false;

    void install() {
        setVideosLister([this](const std::string& folder) {
            asked.push_back(folder);
            VideosListing l;
            if (noMovies) {
                l.leftOut.push_back("\"photo.jpg\" is left out: a still picture");
                return l;
            }
            l.files.push_back({"QMMV.SD", {}, kCatalogue});
            l.files.push_back({"MOVIE\\001.MOV", folder + "/one.mp4", {}});
            l.files.push_back({"MOVIE\\002.MOV", folder + "/two.mkv", {}});
            l.leftOut.push_back("\"photo.jpg\" is left out: a still picture");
            return l;
        });
    }
};

std::string contents(qms::win::kernel::DriveFile& f) {
    std::string bytes(size_t(f.size()), '\0');
    EXPECT_EQ(f.readAt(0, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    return bytes;
}

bool exists(const char* path) {
    OFSTRUCT of;
    return OpenFile(path, &of, OF_EXIST) != HFILE_ERROR;
}

std::vector<std::string> listing(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        names.push_back(e.path().string() + " " + std::to_string(e.last_write_time().time_since_epoch().count()));
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// The saver's disc search takes the drive (a CD-ROM drive, seen as remote),
// reads the made catalogue, and opens the movies as the host files they
// stand for; the folder's own files are not on the drive, and nothing can be
// written to it.
TEST(VideosDrive, IsADiscMadeOfTheFolder) {
    TestWorld w;
    w.context->trace().enable("drive");
    TempDir videos;
    videos.write("one.mp4", "first movie");
    videos.write("two.mkv", "second movie");
    videos.write("photo.jpg", "a photo");
    StandInLister lister;
    lister.install();
    w.windir.write("drives.ini", "[Drives]\r\nE=Videos," + videos.str() + "\r\n");
    const auto before = listing(videos.path());
    testing::internal::CaptureStderr();
    EXPECT_EQ(GetDriveType(4), UINT(DRIVE_REMOTE));
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(lister.asked, std::vector<std::string>{videos.str()});

    EXPECT_TRUE(exists("E:\\QMMV.SD"));
    EXPECT_EQ(GetPrivateProfileInt("define", "numMOVIE", 0, "E:\\qmmv.sd"), 2u);
    auto catalogue = openDriveFile("E:\\QMMV.SD");
    ASSERT_TRUE(catalogue);
    EXPECT_EQ(contents(*catalogue), kCatalogue);
    EXPECT_FALSE(catalogue->hostPath());

    struct Case {
        const char* path;
        const char* hostFile;  // nullptr: not on the drive
    } cases[] = {
        {"E:\\MOVIE\\001.MOV", "one.mp4"},
        {"e:\\movie\\002.mov", "two.mkv"},
        {"E:/MOVIE/./../MOVIE/001.MOV", "one.mp4"},
        {"E:\\MOVIE\\003.MOV", nullptr},
        {"E:\\one.mp4", nullptr},
        {"E:\\photo.jpg", nullptr},
        {"E:\\..\\one.mp4", nullptr},
        {"E:\\", nullptr},
        {"E:\\MOVIE", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto f = openDriveFile(c.path);
        EXPECT_EQ(exists(c.path), c.hostFile != nullptr);
        if (!c.hostFile) {
            EXPECT_FALSE(f);
            continue;
        }
        ASSERT_TRUE(f);
        EXPECT_EQ(f->hostPath(), videos.str() + "/" + c.hostFile);
        EXPECT_EQ(contents(*f), videos.read(c.hostFile));
    }

    EXPECT_FALSE(WritePrivateProfileString("Define", "NumMovie", "9", "E:\\QMMV.SD"));
    EXPECT_FALSE(WritePrivateProfileString("Define", "NumMovie", "9", "E:\\NEW.INI"));
    EXPECT_EQ(GetPrivateProfileInt("Define", "NumMovie", 0, "E:\\QMMV.SD"), 2u);
    EXPECT_EQ(listing(videos.path()), before) << "nothing is written into the folder";

    const std::string said = "drive E: (\"" + videos.str() + "\"): \"photo.jpg\" is left out: a still picture";
    EXPECT_NE(err.find("qmsmov: " + said + "\n"), std::string::npos) << err;
    EXPECT_NE(w.traceText.find("drive: " + said), std::string::npos) << w.traceText;
    EXPECT_NE(w.traceText.find("drive: E:\\MOVIE\\002.MOV is \"" + videos.str() + "/two.mkv\""), std::string::npos)
        << w.traceText;
    EXPECT_NE(w.traceText.find("drive map from drives.ini: E=4,videos " + videos.str()), std::string::npos)
        << w.traceText;
    EXPECT_EQ(lister.asked.size(), 1u) << "listed once while drives.ini stays as it is";
}

// The folder is listed afresh whenever the map is built: a new run, or a
// changed drives.ini.
TEST(VideosDrive, ListedAgainWhenTheMapIsBuilt) {
    TestWorld w;
    TempDir videos;
    StandInLister lister;
    lister.install();
    w.windir.write("drives.ini", "[Drives]\r\nE=videos," + videos.str() + "\r\n");
    testing::internal::CaptureStderr();
    GetDriveType(4);
    w.windir.write("drives.ini", "[Drives]\r\nE=videos," + videos.str() + "\r\nF=1\r\n");
    GetDriveType(4);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(lister.asked.size(), 2u);
}

// Set-ups that give the letter without a disc, or no letter, each said.
TEST(VideosDrive, WithoutMoviesOrListerOrFolderNoDisc) {
    TempDir home, videos;
    struct Case {
        const char* what;
        std::string line;
        bool installLister;
        bool noMovies;
        UINT type;
        std::string said;
        size_t listed;
    } cases[] = {
        {"no movie in the folder", "E=videos," + videos.str(), true, true, DRIVE_REMOTE,
         "drive E: (\"" + videos.str() + "\") holds no movie the saver can play; the drive holds no disc", 1},
        {"no lister", "E=videos," + videos.str(), false, false, DRIVE_REMOTE,
         "drive E: (\"" + videos.str() + "\") is a videos drive, which this program cannot list", 0},
        {"no such folder", "E=videos," + videos.str() + "/gone", true, false, DRIVE_REMOTE,
         "drives.ini line 2: the folder \"" + videos.str() + "/gone\" of E: is not there", 0},
        {"a file, not a folder", "E=videos," + videos.str() + "/one.mp4", true, false, DRIVE_REMOTE,
         "of E: is a regular file, not a folder", 0},
        {"no folder given", "E=videos", true, false, 0,
         "drives.ini line 2: a videos drive needs its folder (E=videos,~/Videos); line skipped", 0},
    };
    videos.write("one.mp4", "m");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestWorld w;
        StandInLister lister;
        lister.noMovies = c.noMovies;
        if (c.installLister) lister.install();
        w.windir.write("drives.ini", "[Drives]\r\n" + c.line + "\r\n");
        testing::internal::CaptureStderr();
        EXPECT_EQ(GetDriveType(4), c.type);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.said), std::string::npos) << err;
        EXPECT_FALSE(exists("E:\\QMMV.SD"));
        EXPECT_FALSE(exists("E:\\one.mp4"));
        EXPECT_EQ(lister.asked.size(), c.listed);
    }
}
