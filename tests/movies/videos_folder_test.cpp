// SPDX-License-Identifier: GPL-3.0-or-later
// The lister of videos drives over real folders: which files become movies,
// in which order, what is left out and why, and the catalogue, which is the
// one a disc of the same movies made by qmsmov-disc holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/png.h"
#include "movies/demo_encoder.h"
#include "movies/disc_layout.h"
#include "movies/videos_folder.h"
#include "support/test_host.h"

namespace fs = std::filesystem;
using qms::test::TempDir;
using qms::test::TestWorld;
namespace demo = qms::movies::demo;
namespace disc = qms::movies::disc;

namespace {

void movie(const TempDir& dir, const std::string& name, demo::Video video = demo::Video::Animation) {
    demo::MoviePlan plan{
        video, 64, 48,  3, 60,  video == demo::Video::None ? demo::Sound::PcmS16be : demo::Sound::None,
        22050, 1,  0.3, 0, true};
    std::string error;
    fs::create_directories((dir.path() / name).parent_path());
    ASSERT_TRUE(demo::writeMovie((dir.path() / name).string(), plan, error)) << error;
}

void photo(const TempDir& dir, const std::string& name) {
    qms::host::Framebuffer fb(32, 24);
    auto written = qms::host::writePng(fb, (dir.path() / name).string());
    ASSERT_TRUE(written) << written.error();
}

}  // namespace

TEST(VideosFolder, TheFolderOwnMoviesByName) {
    TestWorld w;
    TempDir dir;
    // Byte order of the names: digits before capitals before small letters.
    movie(dir, "b.mov");
    movie(dir, "B.mov");
    movie(dir, "10.mov");
    movie(dir, "9.mov");
    movie(dir, "sub/inner.mov");  // not the folder's own
    movie(dir, ".hidden.mov");    // a hidden file
    movie(dir, "sound.mov", demo::Video::None);
    photo(dir, "photo.png");
    fs::copy_file(dir.path() / "photo.png", dir.path() / "renamed.mov");  // a photo by its bytes
    dir.write("notes.txt", "not a movie\n");
    fs::create_symlink(dir.path() / "b.mov", dir.path() / "link.mov");         // followed
    fs::create_symlink(dir.path() / "gone.mov", dir.path() / "dangling.mov");  // no file
    fs::create_symlink(dir.path() / "sub", dir.path() / "folder.mov");         // no file
    fs::create_symlink(dir.path() / "loop.mov", dir.path() / "loop.mov");      // no file either

    auto l = qms::movies::listVideosFolder(dir.str());
    std::vector<std::string> dosPaths, hostFiles;
    for (const auto& f : l.files) {
        dosPaths.push_back(f.dosPath);
        hostFiles.push_back(f.hostPath.empty() ? "" : fs::path(f.hostPath).filename().string());
    }
    EXPECT_EQ(dosPaths, (std::vector<std::string>{"QMMV.SD", "MOVIE\\001.MOV", "MOVIE\\002.MOV", "MOVIE\\003.MOV",
                                                  "MOVIE\\004.MOV", "MOVIE\\005.MOV"}));
    EXPECT_EQ(hostFiles, (std::vector<std::string>{"", "10.mov", "9.mov", "B.mov", "b.mov", "link.mov"}));
    EXPECT_EQ(l.files[1].hostPath, (dir.path() / "10.mov").string());
    EXPECT_EQ(l.files[0].bytes, disc::catalogueText(std::vector<disc::Hours>(5)));
    EXPECT_EQ(l.leftOut, (std::vector<std::string>{
                             "\"notes.txt\" is left out: not a movie",
                             "\"photo.png\" is left out: a still picture (png 32x24), not a movie",
                             "\"renamed.mov\" is left out: a still picture (png 32x24), not a movie",
                             "\"sound.mov\" is left out: no video track",
                         }));
}

TEST(VideosFolder, NothingToListGivesNoCatalogue) {
    TestWorld w;
    TempDir empty, photos;
    photo(photos, "a.png");
    for (const TempDir* d : {&empty, &photos}) {
        auto l = qms::movies::listVideosFolder(d->str());
        EXPECT_TRUE(l.files.empty());
    }
    EXPECT_TRUE(qms::movies::listVideosFolder(empty.str() + "/gone").files.empty());
}

// The check that both qmsmov-disc and the videos drives take files by.
TEST(DiscCheck, StillPicturesAndFilesThatAreNoMoviesAreRefused) {
    TestWorld w;
    TempDir dir;
    movie(dir, "m.mov");
    photo(dir, "p.png");
    dir.write("t.txt", "text");
    std::string why;
    auto info = disc::checkMovie((dir.path() / "m.mov").string(), why);
    ASSERT_TRUE(info) << why;
    EXPECT_EQ(info->width, 64);
    EXPECT_GT(info->duration, 0u);
    struct Case {
        const char* name;
        const char* why;
    } cases[] = {
        {"p.png", "a still picture (png 32x24), not a movie"},
        {"t.txt", "not a movie"},
        {"none.mov", "file not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(disc::checkMovie((dir.path() / c.name).string(), why));
        EXPECT_EQ(why, c.why);
    }
}
