// SPDX-License-Identifier: GPL-3.0-or-later
// Random bytes as a profile file: reads of every section and key, then
// writes. Nothing may crash; the file stays one that reads back what was
// written, and every line a write does not change keeps its bytes.
//
// Built by hand with:
//   clang++-14 -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -I/work/main \
//     fuzz/profile_fuzz.cpp win/context.cpp win/trace.cpp win/kernel/*.cpp -o profile_fuzz
//   ./profile_fuzz fuzz/corpus/profile
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_host.h"
#include "win/kernel/profile_text.h"
#include "win/win16.h"

namespace {

using qms::win::kernel::ProfileText;

void check(bool ok) {
    if (!ok) abort();
}

std::vector<std::string> splitList(const char* buf, int count) {
    std::vector<std::string> out;
    int start = 0;
    for (int i = 0; i < count; ++i) {
        if (buf[i] == 0) {
            out.emplace_back(buf + start, size_t(i - start));
            start = i + 1;
        }
    }
    return out;
}

// The bytes of `before` that `after` keeps at its start and at its end.
size_t keptBytes(const std::string& before, const std::string& after) {
    size_t p = 0;
    while (p < before.size() && p < after.size() && before[p] == after[p]) ++p;
    size_t s = 0;
    while (s < before.size() - p && s < after.size() - p &&
           before[before.size() - 1 - s] == after[after.size() - 1 - s])
        ++s;
    return p + s;
}

// Writes `value` and checks the file: it reads back, and at most the one
// line that held the key changed.
void writeAndCheck(const std::string& path, const char* section, const char* key, const char* value) {
    std::string before = qms::fuzz::readFile(path);
    ProfileText text(before);
    auto line = text.findLine(section, key);
    size_t changeable = line ? text.lines()[*line].end - text.lines()[*line].begin : 0;
    BOOL ok = WritePrivateProfileString(section, key, value, "control.ini");
    std::string after = qms::fuzz::readFile(path);
    if (!ok) {
        check(after == before);
        return;
    }
    check(keptBytes(before, after) + changeable >= before.size());
    ProfileText reread(after);
    auto v = reread.find(section, key);
    check(v.has_value() && *v == std::string_view(value));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& windir = qms::fuzz::fuzzFolder("qms-profile-fuzz");
    qms::fuzz::FuzzWorld world(windir);
    const std::string path = windir + "/control.ini";
    qms::fuzz::writeFile(path, data, size);

    // Read everything there is.
    std::vector<char> buf(4096);
    int n = GetPrivateProfileString(nullptr, nullptr, "", buf.data(), INT(buf.size()), "control.ini");
    check(n >= 0 && n < int(buf.size()));
    std::vector<std::string> sections = splitList(buf.data(), n);
    if (sections.size() > 8) sections.resize(8);
    for (const std::string& s : sections) {
        n = GetPrivateProfileString(s.c_str(), nullptr, "", buf.data(), INT(buf.size()), "control.ini");
        check(n >= 0 && n < int(buf.size()));
        std::vector<std::string> keys = splitList(buf.data(), n);
        if (keys.size() > 16) keys.resize(16);
        for (const std::string& k : keys) {
            char small[5];
            n = GetPrivateProfileString(s.c_str(), k.c_str(), "d", small, sizeof small, "control.ini");
            check(n >= 0 && n <= 4 && small[n] == 0);
            GetPrivateProfileInt(s.c_str(), k.c_str(), -1, "control.ini");
        }
    }

    // Writes: a fixed key, and one named like the first key of the first section.
    writeAndCheck(path, "Fuzz", "key", "value");
    writeAndCheck(path, "Fuzz", "key", "");
    if (!sections.empty()) {
        n = GetPrivateProfileString(sections[0].c_str(), nullptr, "", buf.data(), INT(buf.size()), "control.ini");
        std::vector<std::string> keys = splitList(buf.data(), n);
        std::string key = keys.empty() ? std::string("k") : keys[0];
        if (qms::win::kernel::checkProfileTexts(sections[0], key.c_str(), "new value"))
            writeAndCheck(path, sections[0].c_str(), key.c_str(), "new value");
        WritePrivateProfileString(sections[0].c_str(), key.c_str(), nullptr, "control.ini");
        WritePrivateProfileString(sections[0].c_str(), nullptr, nullptr, "control.ini");
    }
    // The trace never shows the stored password (unless the input itself holds the text).
    const char* kPasswordKey = "\x83\x70\x83\x58\x83\x8F\x81\x5B\x83\x68";
    const std::string secret = "pw-Zq9x-hidden";
    WritePrivateProfileString("Screen Saver", kPasswordKey, secret.c_str(), "control.ini");
    GetPrivateProfileString("Screen Saver", kPasswordKey, "", buf.data(), 21, "control.ini");
    GetPrivateProfileString("screen saver", "PASSWORD", secret.c_str(), buf.data(), 21, "control.ini");
    if (std::string_view(reinterpret_cast<const char*>(data), size).find(secret) == std::string_view::npos)
        check(world.trace.find(secret) == std::string::npos);
    return 0;
}
