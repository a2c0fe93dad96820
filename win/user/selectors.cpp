// SPDX-License-Identifier: GPL-3.0-or-later
// Pointers handed through an LPARAM: each keeps a 32-bit selector of its
// own, as a far pointer of the 16-bit world would be.
#include <unordered_map>

#include "win/user/user.h"

using namespace qms;
using namespace qms::win;

namespace {

// Each pointer keeps one selector for the context's life; selectors count
// up from 0x7F000000 and wrap within 0x7F000000-0x7FFFFFFF.
struct SelectorTable {
    std::unordered_map<const void*, LPARAM> bySelector;
    std::unordered_map<LPARAM, const void*> byValue;
    uint32_t next = 0;
};

}  // namespace

LPARAM PtrToLParam(const void* p) {
    if (!p) return 0;
    auto& t = ctx().state<SelectorTable>();
    auto it = t.bySelector.find(p);
    if (it != t.bySelector.end()) return it->second;
    LPARAM v = LPARAM(0x7F000000u | (t.next++ & 0x00FFFFFFu));
    if (auto old = t.byValue.find(v); old != t.byValue.end()) t.bySelector.erase(old->second);
    t.bySelector[p] = v;
    t.byValue[v] = p;
    return v;
}

void* LParamToPtr(LPARAM lp) {
    if (!lp) return nullptr;
    auto& t = ctx().state<SelectorTable>();
    auto it = t.byValue.find(lp);
    return it == t.byValue.end() ? nullptr : const_cast<void*>(it->second);
}
