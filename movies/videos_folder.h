// SPDX-License-Identifier: GPL-3.0-or-later
// The disc of a videos drive: a folder of the user's own movie files, made
// into a catalogue and MOVIE\001.MOV onwards each time the drive map is
// built, so that a movie copied into the folder plays from the next start.
#pragma once
#include <string>

#include "win/kernel/videos_drive.h"

namespace qms::movies {

// The folder's own regular files (not those in its sub-folders, not hidden
// ones), in the byte order of their names, each taken or left out by
// disc::checkMovie as qmsmov-disc takes its files; at most disc::kMaxMovies
// of them, the first by name. The catalogue is disc::catalogueText's, held in
// memory: nothing is written into the folder.
win::kernel::VideosListing listVideosFolder(const std::string& folder);

// Makes listVideosFolder the lister of the current context's videos drives.
void installVideosLister();

}  // namespace qms::movies
