// SPDX-License-Identifier: GPL-3.0-or-later
// The few functions of the C run-time library's <dos.h> that the program
// uses, over the host's clock: the local time of day.
#pragma once

struct _dostime_t {
    unsigned char hour;     // 0-23
    unsigned char minute;   // 0-59
    unsigned char second;   // 0-59
    unsigned char hsecond;  // hundredths, 0-99
};

// The local time now (QMS_LOCALTIME and the virtual clock in headless runs).
void _dos_gettime(struct _dostime_t* t);
