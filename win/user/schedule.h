// SPDX-License-Identifier: GPL-3.0-or-later
// Messages posted for a later time: the layer's own way to wake a window
// (the movie controller services itself so) without using its timers.
#pragma once
#include <cstdint>
#include <optional>

#include "win/user/user16.h"

namespace qms::win::user {

// Posts (hwnd, msg, wParam, lParam) once the tick count reaches `due`
// (modulo 2^32, so across the wrap too). A message already scheduled for the
// same hwnd and msg is replaced.
void PostMessageAt(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, uint32_t due);
// Posts the message as soon as GetMessage has nothing else to give: the
// posted messages, input, paint and due timers there are, and the screen
// shown. For work that is behind and reposts itself (a late movie): it then
// never holds up input, the picture or the timers.
void PostMessageWhenIdle(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// The same once the host wakes the program (Host::wake: another thread's
// work is ready), or at `latest`, whichever comes first.
void PostMessageOnWake(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, std::optional<uint32_t> latest);
// Either kind, and PostMessageAt's, replaces the one scheduled before.
void CancelScheduled(HWND hwnd, UINT msg);

}  // namespace qms::win::user
