// SPDX-License-Identifier: GPL-3.0-or-later
// A folder of the user's movie files as a drive ("videos" in drives.ini):
// when the drive map is built, the layer that knows movies lists the folder
// and makes a disc of it, the catalogue in memory and each movie number
// standing for one of the folder's files. Nothing is written into the folder.
//
// The kernel knows no movie formats: whoever can tell a movie from another
// file installs the lister (the program does so at its start). Without one a
// videos drive holds no disc.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qms::win::kernel {

class DriveFile;

// The disc a lister made of a folder.
struct VideosListing {
    struct File {
        std::string dosPath;   // below the root, in DOS form: "QMMV.SD", "MOVIE\001.MOV"
        std::string hostPath;  // the host file it stands for; empty for one held in `bytes`
        std::string bytes;
    };
    std::vector<File> files;
    // What of the folder was left out and why, one phrase each
    // ("\"photo.jpg\" is left out: ..."), said when the map is built.
    std::vector<std::string> leftOut;
};

using VideosLister = std::function<VideosListing(const std::string& folder)>;

// Installs the lister for the current context (an empty one removes it).
void setVideosLister(VideosLister lister);

// The disc of a videos drive, as the drive map holds it.
class VideosDisc {
public:
    VideosDisc(std::string folder, VideosListing listing);
    const std::string& folder() const { return folder_; }
    // The number of files it holds (the catalogue and the movies).
    size_t fileCount() const { return listing_.files.size(); }
    // The file at `rest` (DOS form below the root, any letter case); nullptr
    // when the disc holds none there.
    std::unique_ptr<DriveFile> openFile(std::string_view rest) const;

private:
    std::string folder_;
    VideosListing listing_;
};

// Lists `folder` with the installed lister and says what was left out (on the
// drive trace and standard error, with `letter`); nullptr when the folder
// gives no movie, which is said as well.
std::shared_ptr<const VideosDisc> makeVideosDisc(const std::string& folder, char letter);

}  // namespace qms::win::kernel
