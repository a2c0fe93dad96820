// SPDX-License-Identifier: GPL-3.0-or-later
// The run-time library's pseudo-random generator, as the C run-time of the time has it:
// a linear congruential generator whose values are bits 16-30 of the state.
#include "saver/scapp.h"

static unsigned long holdrand = 1;

// The generator of a fresh run, as if seeded with 1.
void InitRandGlobals(void)
{
    holdrand = 1;
}

void qms_srand(unsigned int seed)
{
    holdrand = (unsigned long)seed;
}

int qms_rand(void)
{
    holdrand = (holdrand * 214013UL + 2531011UL) & 0xFFFFFFFFUL;
    return (int)((holdrand >> 16) & 0x7FFF);
}
