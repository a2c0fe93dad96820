// SPDX-License-Identifier: GPL-3.0-or-later
// The last error of the kernel calls that report one (GetLastError), kept in
// the context.
#pragma once
#include <cstdint>

namespace qms::win::kernel {

void setLastError(uint32_t code);
// The Windows error code for an errno value of a failed file operation.
uint32_t errorFromErrno(int err);

}  // namespace qms::win::kernel
