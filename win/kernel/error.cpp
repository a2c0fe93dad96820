// SPDX-License-Identifier: GPL-3.0-or-later
// GetLastError and the mapping of file errors onto Windows error codes.
#include "win/kernel/error.h"

#include <cerrno>

#include "win/context.h"
#include "win/kernel/kernel16.h"

namespace qms::win::kernel {

namespace {
// Zero until the first setLastError of a context.
struct LastError {
    uint32_t code = 0;
};
}  // namespace

void setLastError(uint32_t code) { ctx().state<LastError>().code = code; }

uint32_t errorFromErrno(int err) {
    switch (err) {
        case EACCES:
        case EPERM:
        case EROFS: return ERROR_ACCESS_DENIED;
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return ERROR_DISK_FULL;
        case ENOENT:
        case ENOTDIR: return ERROR_PATH_NOT_FOUND;
        case EISDIR: return ERROR_DIRECTORY;
        case EWOULDBLOCK:
        case ENOLCK: return ERROR_LOCK_VIOLATION;
        default: return ERROR_WRITE_FAULT;
    }
}

}  // namespace qms::win::kernel

DWORD GetLastError() { return qms::win::ctx().state<qms::win::kernel::LastError>().code; }
