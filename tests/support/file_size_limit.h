// SPDX-License-Identifier: GPL-3.0-or-later
// Files may not grow beyond a size while the object lives: writes past it
// fail as on a full disk (EFBIG; SIGXFSZ is ignored meanwhile). Works for
// root too, unlike a read-only folder. A file that standard error or a trace
// is captured into is limited as well.
#pragma once
#include <signal.h>
#include <sys/resource.h>

namespace qms::test {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit r = old_;
        r.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &r);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        ::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    sighandler_t oldHandler_ = SIG_DFL;
};

}  // namespace qms::test
