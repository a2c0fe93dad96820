// SPDX-License-Identifier: GPL-3.0-or-later
// String resources: the program's string table and LoadString.
#include "win/kernel/resources.h"

#include <cstring>
#include <map>

#include "win/context.h"
#include "win/kernel/cp932.h"
#include "win/kernel/kernel16.h"

namespace qms::win::kernel {

namespace {

struct StringTable {
    std::map<uint16_t, std::string> strings;  // CP932 bytes
};

}  // namespace

void registerString(uint16_t id, const char* utf8) {
    ctx().state<StringTable>().strings[id] = cp932::fromUtf8(utf8 ? utf8 : "");
}

const std::string* findString(uint16_t id) {
    auto& table = ctx().state<StringTable>().strings;
    auto it = table.find(id);
    return it == table.end() ? nullptr : &it->second;
}

}  // namespace qms::win::kernel

// Copies at most bufferMax - 1 bytes and a terminating zero, never the first
// byte of a double-byte character without its second; returns the number of
// bytes copied. A missing string gives an empty buffer and 0; a buffer size of
// 0 or less (or no buffer) copies nothing and gives 0. The instance handle is
// not looked at: the program is the only module with resources.
INT LoadString(HINSTANCE hInst, UINT id, LPSTR buffer, INT bufferMax) {
    if (!buffer || bufferMax <= 0) return 0;
    const std::string* s = qms::win::kernel::findString(id);
    if (!s) {
        buffer[0] = 0;
        return 0;
    }
    size_t limit = size_t(bufferMax - 1);
    size_t n = 0;
    while (n < s->size()) {
        size_t width = qms::win::cp932::isLeadByte(static_cast<unsigned char>((*s)[n])) && n + 1 < s->size() ? 2 : 1;
        if (n + width > limit) break;
        n += width;
    }
    std::memcpy(buffer, s->data(), n);
    buffer[n] = 0;
    return INT(n);
}
