// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/clock.h"

namespace qms::host {

uint32_t bootTicks() {
    timespec ts{};
    if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0) clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint32_t(uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u);
}

std::tm localNow() {
    time_t now = time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    return t;
}

}  // namespace qms::host
