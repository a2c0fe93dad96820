// Messages posted for a later time: the layer's own way to wake a window
// (the movie controller services itself so) without using its timers.
#pragma once
#include <cstdint>

#include "win/win16.h"

namespace qms::win::user {

// Posts (hwnd, msg, wParam, lParam) once the tick count reaches `due`
// (modulo 2^32, so across the wrap too). A message already scheduled for the
// same hwnd and msg is replaced.
void PostMessageAt(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, uint32_t due);
void CancelScheduled(HWND hwnd, UINT msg);

}  // namespace qms::win::user
