// SPDX-License-Identifier: GPL-3.0-or-later
// The local time of day for the program's run-time library calls.
#include "win/context.h"
#include "win/dos.h"

void _dos_gettime(struct _dostime_t* t) {
    if (!t) return;
    std::tm now = qms::win::ctx().host().localTime();
    auto clamp = [](int v, int hi) { return static_cast<unsigned char>(v < 0 ? 0 : v > hi ? hi : v); };
    t->hour = clamp(now.tm_hour, 23);
    t->minute = clamp(now.tm_min, 59);
    t->second = clamp(now.tm_sec, 59);
    t->hsecond = 0;
}
