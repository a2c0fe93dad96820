// SPDX-License-Identifier: GPL-3.0-or-later
#include "movies/videos_folder.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

#include "movies/disc_layout.h"
#include "win/trace.h"

namespace qms::movies {

namespace fs = std::filesystem;

namespace {

// Files are checked a batch at a time on a few threads (a check opens the
// file with FFmpeg and reads its first pictures: milliseconds each for HD
// movies), so that a folder of hundreds of movies starts the saver soon;
// the batches stop once the disc is full.
constexpr size_t kBatch = 64;

struct Checked {
    bool movie = false;
    std::string why;
};

std::vector<Checked> checkBatch(const std::string& folder, const std::vector<std::string>& names, size_t first) {
    std::vector<Checked> out(std::min(kBatch, names.size() - first));
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t k; (k = next++) < out.size();)
            out[k].movie = bool(disc::checkMovie((fs::path(folder) / names[first + k]).string(), out[k].why));
    };
    size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4);
    std::vector<std::thread> pool;
    // A thread that cannot start (a limit on threads or memory) leaves its
    // share to the others: the work is the same, only slower.
    for (size_t t = 1; t < std::min(threads, out.size()); ++t) {
        try {
            pool.emplace_back(work);
        } catch (const std::system_error&) {
            break;
        }
    }
    work();
    for (std::thread& t : pool) t.join();
    return out;
}

}  // namespace

win::kernel::VideosListing listVideosFolder(const std::string& folder) {
    win::kernel::VideosListing listing;
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        // A symbolic link counts as the file it names: the folder is the user's own.
        std::error_code notThere;  // a dangling link is no file, and the listing goes on
        if (name.empty() || name[0] == '.' || !it->is_regular_file(notThere)) continue;
        names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    std::vector<disc::Hours> windows;
    std::vector<Checked> checked;
    size_t i = 0;
    for (; i < names.size() && windows.size() < size_t(disc::kMaxMovies); ++i) {
        if (i % kBatch == 0) checked = checkBatch(folder, names, i);
        const Checked& c = checked[i % kBatch];
        if (!c.movie) {
            listing.leftOut.push_back(win::traceQuoted(names[i]) + " is left out: " + c.why);
            continue;
        }
        std::string path = (fs::path(folder) / names[i]).string();
        windows.emplace_back();
        listing.files.push_back(
            {std::string(disc::kMovieFolder) + "\\" + disc::movieFileName(int(windows.size())), std::move(path), {}});
    }
    if (i < names.size()) {
        size_t more = names.size() - i - 1;
        listing.leftOut.push_back(win::traceQuoted(names[i]) +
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
