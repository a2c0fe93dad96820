// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows folder and the host paths of the profile files in it.
//
// A file of the Windows folder that is not there is read from the first
// system-wide folder that has it (systemStandIn); the first write makes the
// folder's own file from that copy, its other lines kept.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "host/expected.h"

namespace qms::win::kernel {

// Makes the Windows folder when it is missing (the folders above it as
// usual, the folder itself readable by its owner only: it holds the scrambled
// password), once per context. Says once on standard error when the folder or
// its control.ini can be written by other users. Fails, saying why, when
// there is no folder and none can be made.
Expected<void, std::string> ensureWindowsFolder();

// The host path of a profile file name: a name with a drive letter goes
// through the drive map, any other name is looked up in the Windows folder
// (created on first use); read from the system's stand-in while the folder
// has no such file. `forWrite`: the folder's own file, which need not exist yet.
std::optional<std::string> profileHostPath(std::string_view file, bool forWrite);

// The system-wide file that stands in for `name`, a file of the Windows
// folder ("control.ini", "drives.ini"), while the folder has none: the first
// regular file of that name in the context's system folders, or nullopt.
// Profile reads of the name read it; the first write makes the folder's own
// file from its bytes (the system file itself is never written).
std::optional<std::string> systemStandIn(std::string_view name);

// The host path a file of the Windows folder is read from: the folder's own
// (also a link that leads nowhere), else the system's stand-in, else the
// folder's own path.
std::string windowsFileToRead(std::string_view name);

}  // namespace qms::win::kernel
