// SPDX-License-Identifier: GPL-3.0-or-later
// Quiet probes of SDL's drivers.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace qms::host {

// Runs `probe` with standard error on /dev/null: the libraries under SDL
// report there every device or display they cannot open while SDL tries
// them in turn, which is no fault of anyone's (SDL's own answer says enough).
template <class Probe>
inline auto quietly(Probe probe) {
    fflush(stderr);
    int saved = fcntl(2, F_DUPFD_CLOEXEC, 3);
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved >= 0 && null >= 0) dup2(null, 2);
    auto result = probe();
    fflush(stderr);
    if (saved >= 0 && null >= 0) dup2(saved, 2);
    if (saved >= 0) close(saved);
    if (null >= 0) close(null);
    return result;
}

}  // namespace qms::host
