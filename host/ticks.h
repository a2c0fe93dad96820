// SPDX-License-Identifier: GPL-3.0-or-later
// Tick counts are milliseconds modulo 2^32: they wrap after 49.7 days, which
// a count since the system started reaches in ordinary use. Due times are
// therefore compared by their difference, never with a plain `<`; two ticks
// compare rightly while they lie less than 2^31 ms (24.8 days) apart.
#pragma once
#include <cstdint>

namespace qms::host {

// True when tick `a` comes before tick `b`.
constexpr bool tickBefore(uint32_t a, uint32_t b) { return int32_t(a - b) < 0; }
// True when the clock at `now` has reached `due`.
constexpr bool tickReached(uint32_t now, uint32_t due) { return !tickBefore(now, due); }
// The earlier of two ticks.
constexpr uint32_t earlierTick(uint32_t a, uint32_t b) { return tickBefore(b, a) ? b : a; }
// Milliseconds from `now` until `due`; 0 when it is due already.
constexpr uint32_t ticksUntil(uint32_t now, uint32_t due) { return tickBefore(now, due) ? due - now : 0; }

}  // namespace qms::host
