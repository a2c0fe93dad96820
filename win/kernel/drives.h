// SPDX-License-Identifier: GPL-3.0-or-later
// Drive letters: drives.ini in the Windows folder maps letters to folders with
// a drive type; without it, mounted optical discs get letters from D: on.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qms::win::kernel {

// The Linux path of a DOS path such as "E:\MOVIE\001.MOV", resolved through
// the drive map of the current context with file names matched without
// regard to letter case. nullopt when the drive does not exist, the file is
// not there, or the path would leave the drive's folder.
std::optional<std::string> resolveDosPath(std::string_view dosPath);

// A DOS path split at "\\" and "/" that are not trail bytes of CP932.
std::vector<std::string> splitDosPath(std::string_view path);

// The components of `rest`, a path below a drive's root: split as
// splitDosPath splits, empty parts and "." dropped, ".." taking away the part
// before it. nullopt when it would go above the root.
std::optional<std::vector<std::string>> dosPathParts(std::string_view rest);

// A path that starts with a drive letter and a colon ("E:...").
bool hasDriveLetter(std::string_view path);

// The same for a file that is about to be created: every folder on the way
// must exist, the last component need not.
std::optional<std::string> resolveDosPathForCreate(std::string_view dosPath);

// `rest`, a path below a folder in DOS form ("MOVIE\001.MOV"; "\" and "/"
// both separate, DBCS-aware so that a 0x5C trail byte does not), resolved
// under the host folder `root`. Each component is matched exactly, else
// without regard to letter case, as CP932 bytes or in their UTF-8 form; "."
// is skipped and ".." goes up, never above `root`; once symbolic links are
// followed the result must still lie inside `root`. `lastMayBeNew`: the last
// component need not exist (a new name is used in its UTF-8 form).
std::optional<std::string> resolveUnder(const std::string& root, std::string_view rest, bool lastMayBeNew);

// A name in the Windows folder ("control.ini"), matched as `resolveUnder`
// matches, except that symbolic links may lead anywhere: the folder and what
// its links name are the user's own. Only ".." above the folder is refused.
std::optional<std::string> resolveInWindowsFolder(std::string_view rest, bool lastMayBeNew);

// Mount points of iso9660 and udf file systems in the text of a mounts file
// (/proc/self/mounts format, octal escapes decoded), in file order.
std::vector<std::string> opticalMountPoints(std::string_view mountsText);

}  // namespace qms::win::kernel
