// SPDX-License-Identifier: GPL-3.0-or-later
// Writing profile files so that no writer loses another's change and no
// reader sees half a file.
//
// Every write re-reads the file under an advisory lock (flock on
// ".NAME.lock" beside the file; a write that cannot take it fails), applies
// its edits to the text, writes a temporary file in the same folder, flushes
// it and renames it over the old one, keeping the file's mode (0600 for a new
// file). A write through a symbolic link replaces the file the link names and
// keeps the link.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/expected.h"

namespace qms::win::kernel {

// One change of a profile file; the texts are ones checkProfileTexts lets
// through.
struct ProfileEdit {
    enum Kind { SetValue, DeleteKey, DeleteSection } kind = SetValue;
    std::string section, key, value;
};

// Why a write failed: in words for the trace and standard error, and as a
// Windows error code.
struct WriteFailure {
    std::string why;
    uint32_t code = 0;
};
using WriteResult = Expected<void, WriteFailure>;

// Applies the edits, in order, to the file at host path `path` in one
// replacement; a new file starts from the bytes of `startFrom` (the system's
// stand-in) when it is given and readable. Succeeds when the file holds the
// edits afterwards, also when it needed no change.
WriteResult editProfileFile(std::string path, const std::optional<std::string>& startFrom,
                            const std::vector<ProfileEdit>& edits);

}  // namespace qms::win::kernel
