// SPDX-License-Identifier: GPL-3.0-or-later
#include "movies/disc_layout.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace qms::movies::disc {

std::string movieFileName(int number) {
    char name[32];
    // Pads but never cuts: 7 gives 007.MOV, 1000 gives 1000.MOV.
    std::snprintf(name, sizeof name, "%03d.MOV", number);
    return name;
}

std::string catalogueText(const std::vector<Hours>& windows) {
    std::string text = "[Define]\r\nNumMovie=" + std::to_string(windows.size()) + "\r\n";
    for (size_t i = 0; i < windows.size(); ++i) {
        text += "\r\n[Movie-" + std::to_string(i + 1) + "]\r\n";
        if (windows[i].first > 0)
            text +=
                "STime=" + std::to_string(windows[i].first) + "\r\nETime=" + std::to_string(windows[i].last) + "\r\n";
    }
    return text;
}

std::optional<MovieInfo> checkMovie(const std::string& path, std::string& why) {
    OpenResult result = OpenResult::Ok;
    auto player = Player::open(path, result);
    if (!player) {
        why = describe(result);
        return std::nullopt;
    }
    MovieInfo info = player->info();
    const std::string picture =
        info.videoCodec + " " + std::to_string(info.width) + "x" + std::to_string(info.height);
    // FFmpeg reads a photo (by its name or by its bytes) through its image
    // formats as a movie of one picture, shown for a frame's time or none.
    std::string_view container = info.container;
    bool imageFormat = container == "image2" || container == "image2pipe" || container.ends_with("_pipe");
    if (imageFormat) {
        why = "a still picture (" + picture + "), not a movie";
        return std::nullopt;
    }
    if (info.duration == 0) {
        why = "it has no duration (" + picture + "): a movie whose length is not known";
        return std::nullopt;
    }
    return info;
}

bool writeFileReplacing(const std::filesystem::path& path, const std::string& text, std::string& error) {
    std::string temp = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
    int fd = mkstemp(temp.data());
    if (fd < 0) {
        error = "cannot write " + path.string() + ": " + std::strerror(errno);
        return false;
    }
    int err = 0;
    for (size_t done = 0; done < text.size() && !err;) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n > 0)
            done += size_t(n);
        else if (n == 0)
            err = EIO;
        else if (errno != EINTR)
            err = errno;
    }
    // A disc is read by whoever runs the saver, not only by its maker.
    if (!err && (fchmod(fd, 0644) != 0 || fsync(fd) != 0)) err = errno;
    if (close(fd) != 0 && !err) err = errno;
    if (!err && std::rename(temp.c_str(), path.c_str()) != 0) err = errno;
    if (err) {
        unlink(temp.c_str());
        error = "cannot write " + path.string() + ": " + std::strerror(err);
        return false;
    }
    return true;
}

}  // namespace qms::movies::disc
