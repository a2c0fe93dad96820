// SPDX-License-Identifier: GPL-3.0-or-later
// The message-filter hooks (WH_MSGFILTER), newest first.
#include <algorithm>
#include <optional>

#include "win/user/control_procs.h"
#include "win/user/user.h"

using namespace qms;
using namespace qms::win;
using namespace qms::win::user;

namespace qms::win::user {

// Runs message-filter hooks from a list whose front is the newest. Only the front hook is called
// here; an older one gets its turn when the newer passes on the pointer that SetWindowsHook
// returned to it, through DefHookProc. A nonzero result from the front hook means the message is
// consumed.
bool callMsgFilter(MSG& msg, INT code) {
    auto& s = state();
    if (s.msgFilterHooks.empty()) return false;
    HOOKPROC hook = reinterpret_cast<HOOKPROC>(s.msgFilterHooks.front());
    // Declared at function scope so that, for password input, it lasts through the hook call and
    // the trace after it.
    std::optional<Trace::Hush> hush;
    if (isPasswordFieldInput(msg)) hush.emplace(ctx().trace());
    ctx().trace().printf("hook", "WH_MSGFILTER code %d msg %s hwnd %s", code, messageName(msg.message).c_str(),
                         describe(msg.hwnd).c_str());
    LRESULT r = hook(code, 0, PtrToLParam(&msg));
    if (r) ctx().trace().printf("hook", "consumed %s", messageName(msg.message).c_str());
    return r != 0;
}

}  // namespace qms::win::user

FARPROC SetWindowsHook(INT kind, FARPROC proc) {
    if (kind != WH_MSGFILTER || !proc) return nullptr;
    auto& s = state();
    // Read before the insertion: after installing A and then B, the second call returns A and the
    // list is B, A.
    FARPROC previous = s.msgFilterHooks.empty() ? nullptr : s.msgFilterHooks.front();
    s.msgFilterHooks.insert(s.msgFilterHooks.begin(), proc);
    ctx().trace().printf("hook", "SetWindowsHook WH_MSGFILTER");
    return previous;
}

BOOL UnhookWindowsHook(INT kind, FARPROC proc) {
    if (kind != WH_MSGFILTER) return FALSE;
    auto& v = state().msgFilterHooks;
    auto it = std::find(v.begin(), v.end(), proc);
    if (it == v.end()) return FALSE;
    // Removes one entry, the newest match; a procedure installed twice stays installed once.
    v.erase(it);
    ctx().trace().printf("hook", "UnhookWindowsHook WH_MSGFILTER");
    return TRUE;
}

DWORD DefHookProc(INT code, WPARAM wParam, LPARAM lParam, FARPROC* next) {
    if (!next || !*next) return 0;
    // The next hook is the one installed before the caller's.
    auto& v = state().msgFilterHooks;
    auto it = std::find(v.begin(), v.end(), *next);
    // A pointer kept from an earlier installation may since have been unhooked; it is then not
    // called and the result is 0.
    if (it == v.end()) return 0;
    return DWORD(reinterpret_cast<HOOKPROC>(*next)(code, wParam, lParam));
}
