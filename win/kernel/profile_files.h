// SPDX-License-Identifier: GPL-3.0-or-later
// Profile files read whole, at most 64 MiB, and kept parsed per context.
#pragma once
#include <sys/stat.h>

#include <cstddef>
#include <memory>
#include <string>

#include "host/expected.h"
#include "win/kernel/profile_text.h"

namespace qms::win::kernel {

inline constexpr size_t kMaxProfileBytes = size_t(64) << 20;

// The bytes of a regular file of at most kMaxProfileBytes, or the errno
// value that kept them (EFBIG for a larger file, EISDIR for a folder).
// `opened`, when given, receives the status of the file that was opened.
Expected<std::string, int> readProfileBytes(const std::string& hostPath, struct stat* opened = nullptr);

// The parsed file at a host path, cached per context while the file's
// identity (device, inode, size, modification and change times) stays the
// same; nullptr when the file is missing, unreadable, not a regular file or
// larger than kMaxProfileBytes. A file that starts with a UTF-8 byte-order
// mark is said on the `profile` trace.
std::shared_ptr<const ProfileText> loadProfileFile(const std::string& hostPath);

// Drops the cached parse of a file that was just written.
void forgetProfileFile(const std::string& hostPath);

}  // namespace qms::win::kernel
