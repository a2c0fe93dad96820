/*
 * Names a disc's movies, builds its catalogue text in memory, and replaces a file by filling a
 * temporary one and renaming it over the target.
 */
#include "movies/disc_layout.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>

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
        // Only `first` decides: {0, 5} leaves the section with its heading alone.
        if (windows[i].first > 0)
            text += "STime=" + std::to_string(windows[i].first) + "\r\nETime=" +
                    std::to_string(windows[i].last) + "\r\n";
    }
    return text;
}

bool writeFileReplacing(const std::filesystem::path& path, const std::string& text, std::string& error) {
    // Beside the target, since rename() cannot cross filesystems; mkstemp fills in the X's in
    // place.
    std::string temp = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
    int fd = mkstemp(temp.data());
    if (fd < 0) {
        error = "cannot write " + path.string() + ": " + std::strerror(errno);
        return false;
    }
    int err = 0;
    // A write may take only part of the text, so each pass resumes at `done`; an interrupted one
    // is retried. Empty text gives an empty file.
    for (size_t done = 0; done < text.size() && !err;) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n > 0) done += size_t(n);
        else if (n == 0) err = EIO;
        else if (errno != EINTR) err = errno;
    }
    // A disc is read by whoever runs the saver, not only by its maker.
    if (!err && (fchmod(fd, 0644) != 0 || fsync(fd) != 0)) err = errno;
    // Closed even after a failure, keeping the first error.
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
