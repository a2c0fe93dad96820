#include "movies/videos_folder.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "movies/disc_layout.h"
#include "win/trace.h"

namespace qms::movies {

namespace fs = std::filesystem;

win::kernel::VideosListing listVideosFolder(const std::string& folder) {
    win::kernel::VideosListing listing;
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        // A symbolic link counts as the file it names: the folder is the user's own.
        if (name.empty() || name[0] == '.' || !it->is_regular_file(ec)) continue;
        names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    std::vector<disc::Hours> windows;
    size_t i = 0;
    for (; i < names.size() && windows.size() < size_t(disc::kMaxMovies); ++i) {
        std::string path = (fs::path(folder) / names[i]).string();
        std::string why;
        if (!disc::checkMovie(path, why)) {
            listing.leftOut.push_back(win::traceQuoted(names[i]) + " is left out: " + why);
            continue;
        }
        windows.emplace_back();
        listing.files.push_back({std::string(disc::kMovieFolder) + "\\" + disc::movieFileName(int(windows.size())),
                                 std::move(path), {}});
    }
    if (i < names.size()) {
        size_t more = names.size() - i - 1;
        listing.leftOut.push_back(
            win::traceQuoted(names[i]) +
            (more == 0   ? std::string(" is")
             : more == 1 ? std::string(" and the file after it are")
                         : " and the " + std::to_string(more) + " files after it are") +
            " left out: a disc holds at most " + std::to_string(disc::kMaxMovies) + " movies");
    }
    if (!windows.empty())
        listing.files.insert(listing.files.begin(), {disc::kCatalogueName, {}, disc::catalogueText(windows)});
    return listing;
}

void installVideosLister() { win::kernel::setVideosLister(listVideosFolder); }

}  // namespace qms::movies
