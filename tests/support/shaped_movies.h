// SPDX-License-Identifier: GPL-3.0-or-later
// Movies of the shapes people have today (sample aspects, turned phone
// movies, late timestamps), made for a test by tests/support/shaped_movies.sh
// with Debian's ffmpeg; the script says what each one holds.
#pragma once
#include <cstdlib>
#include <initializer_list>
#include <stdexcept>
#include <string>

#include "support/test_host.h"

namespace qms::test {

class ShapedMovies {
public:
    // Makes the named movies ("rot90.mp4", "late.ts", ...) in a folder of
    // their own, mapped as the disc's MOVIE folder.
    explicit ShapedMovies(std::initializer_list<const char*> names) {
        std::string command = "bash '" QMS_SOURCE_DIR "/tests/support/shaped_movies.sh' '" + folder() + "'";
        for (const char* n : names) command += std::string(" ") + n;
        if (std::system(command.c_str()) != 0) throw std::runtime_error("cannot make the movies: " + command);
    }
    std::string folder() const { return (dir_.path() / "MOVIE").string(); }
    std::string path(const std::string& name) const { return folder() + "/" + name; }
    // The folder above MOVIE, for a drive's map.
    std::string drive() const { return dir_.str(); }

private:
    TempDir dir_;
};

}  // namespace qms::test
