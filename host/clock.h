// SPDX-License-Identifier: GPL-3.0-or-later
// The real machine's clock, as the display hosts give it.
#pragma once
#include <cstdint>
#include <ctime>

namespace qms::host {

// Milliseconds since the system started, time asleep included, as Windows
// counts them: the count wraps after 49.7 days.
uint32_t bootTicks();
// Local date and time at this moment.
std::tm localNow();

}  // namespace qms::host
