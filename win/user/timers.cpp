// SPDX-License-Identifier: GPL-3.0-or-later
// Timers: each due time counts from when it was set, modulo 2^32; the
// queue hands out WM_TIMER for the ones that are due.
#include <algorithm>

#include "win/user/user.h"

using namespace qms;
using namespace qms::win;
using namespace qms::win::user;

UINT SetTimer(HWND hwnd, UINT id, UINT elapse, FARPROC proc) {
    auto& s = state();
    if (hwnd && !find(hwnd)) return 0;
    ctx().trace().printf("timer", "SetTimer %s id %u %u ms", describe(hwnd).c_str(), id, elapse);
    if (elapse == 0) elapse = 1;  // a timer is never due again at the same tick
    uint32_t due = ctx().host().ticks() + elapse;
    for (auto& t : s.timers)
        if (t.hwnd == hwnd && t.id == id) {
            t.interval = elapse;
            t.due = due;
            t.proc = proc;
            return id ? id : 1;
        }
    s.timers.push_back(Timer{hwnd, id, elapse, due, proc});
    return id ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT id) {
    auto& s = state();
    auto it =
        std::find_if(s.timers.begin(), s.timers.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    ctx().trace().printf("timer", "KillTimer %s id %u%s", describe(hwnd).c_str(), id,
                         it == s.timers.end() ? " (none)" : "");
    if (it == s.timers.end()) return FALSE;
    s.timers.erase(it);
    // A WM_TIMER already taken from the queue is not recalled; none waits.
    return TRUE;
}
