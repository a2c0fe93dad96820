// SPDX-License-Identifier: GPL-3.0-or-later
#include "win/kernel/profile_trace.h"

#include "win/context.h"
#include "win/kernel/cp932.h"
#include "win/kernel/profile_text.h"
#include "win/trace.h"

namespace qms::win::kernel {

namespace {

// The stored password's key, in code page 932: パスワード.
constexpr std::string_view kPasswordKey = "\x83\x70\x83\x58\x83\x8F\x81\x5B\x83\x68";

}  // namespace

bool isSecretKey(const char* key) {
    if (!key) return false;
    std::string_view k = trimProfileBlanks(key);
    return cp932::compareNoCase(k, kPasswordKey) == 0 || cp932::compareNoCase(k, "Password") == 0;
}

std::string traceText(std::string_view cp932Text) { return traceQuoted(cp932::toUtf8(cp932Text)); }

std::string traceArg(const char* s) { return s ? traceText(s) : "NULL"; }

std::string traceList(const char* buffer, int count) {
    std::string out = "{";
    int start = 0;
    for (int i = 0; i < count; ++i) {
        if (buffer[i] == 0) {
            if (out.size() > 1) out += ", ";
            out += traceText(std::string_view(buffer + start, size_t(i - start)));
            start = i + 1;
        }
    }
    out += "}";
    return out;
}

bool tracingProfiles() { return ctx().trace().enabled("profile"); }

}  // namespace qms::win::kernel
