// Drive letters: drives.ini in the Windows folder maps letters to folders with
// a drive type; without it, mounted optical discs get letters from D: on.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace qms::win::kernel {

// The Linux path of a DOS path such as "E:\MOVIE\001.MOV", resolved through
// the drive map of the current context with file names matched without
// regard to letter case. nullopt when the drive does not exist, the file is
// not there, or the path would leave the drive's folder.
std::optional<std::string> resolveDosPath(std::string_view dosPath);

}  // namespace qms::win::kernel
