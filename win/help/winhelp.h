// SPDX-License-Identifier: GPL-3.0-or-later
// Windows Help: where WinHelp finds its topic files.
#pragma once
#include <filesystem>

namespace qms::win::help {

// The folder of the topic files for the current context (see winhelp.cpp
// for their names). Until it is set, or when it is empty, no topic can be
// read and WinHelp answers 0.
void setHelpFolder(std::filesystem::path folder);

}  // namespace qms::win::help
