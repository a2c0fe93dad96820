// SPDX-License-Identifier: GPL-3.0-or-later
// The movie disc as the saver reads it: the catalogue QMMV.SD in the disc's
// root and the movies MOVIE\001.MOV onwards. The demo-disc maker and
// qmsmov-disc both write discs through this.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "movies/engine.h"

namespace qms::movies::disc {

inline constexpr const char* kCatalogueName = "QMMV.SD";
inline constexpr const char* kMovieFolder = "MOVIE";
// Movie numbers run from 1; the saver writes them with at least three
// digits, and we keep to three so that every name has the same form.
inline constexpr int kMaxMovies = 999;

// A movie's hour window for the by-hour order: hours of the local clock,
// both ends included. The saver matches a window only when 1 <= first and
// first <= hour <= last; first 0 means the movie has none.
struct Hours {
    int first = 0;
    int last = 0;
};

// "001.MOV" for movie 1.
std::string movieFileName(int number);

// The catalogue text for movies 1 to windows.size(): [Define] with NumMovie,
// then a [Movie-N] section for each, with STime and ETime for a movie that
// has a window; CR LF lines, as a DOS disc holds it.
std::string catalogueText(const std::vector<Hours>& windows);

// Whether the host file `path` is a movie the saver can play: it opens as
// the saver opens its movies, has a picture, and lasts (a still picture, a
// photo, has no duration). Its description, or nullopt with the reason in
// `why`. qmsmov-disc and the videos drives take a file by this alone.
std::optional<MovieInfo> checkMovie(const std::string& path, std::string& why);

// Writes `text` as `path` through a temporary file in the same folder,
// flushed and renamed over it, so that no reader ever sees half of it.
bool writeFileReplacing(const std::filesystem::path& path, const std::string& text, std::string& error);

}  // namespace qms::movies::disc
