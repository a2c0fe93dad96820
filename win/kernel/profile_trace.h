// SPDX-License-Identifier: GPL-3.0-or-later
// How the profile functions show their arguments and results on the
// `profile` trace: texts as quoted UTF-8, and never the stored password.
#pragma once
#include <string>
#include <string_view>

namespace qms::win::kernel {

// True for the stored password's key, whose value the trace hides.
bool isSecretKey(const char* key);
// A code page 932 text as a quoted UTF-8 copy, control characters and quotes
// escaped.
std::string traceText(std::string_view cp932Text);
// The same, or NULL for a null pointer.
std::string traceArg(const char* s);
// `count` bytes of zero-terminated names as {"a", "b", ...}.
std::string traceList(const char* buffer, int count);
// True while the `profile` channel is on.
bool tracingProfiles();

}  // namespace qms::win::kernel
