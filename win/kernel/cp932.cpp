// SPDX-License-Identifier: GPL-3.0-or-later
// Code page 932 helpers: DBCS-aware case folding and iconv conversions.
#include "win/kernel/cp932.h"

#include <iconv.h>

#include <cerrno>
#include <algorithm>
#include <cstring>

#include "win/utf8.h"

namespace qms::win::kernel::cp932 {

namespace {

constexpr bool isTrailByte(unsigned char c) { return c >= 0x40 && c <= 0xFC && c != 0x7F; }

constexpr unsigned char fold(unsigned char c) { return upperAscii(c); }

// One iconv descriptor per direction and thread, reset before each use.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (ok()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

// Converts as much of `in` as iconv accepts; returns the bytes consumed.
// Stops at the first byte sequence it cannot convert.
size_t convertRun(iconv_t cd, std::string_view in, std::string& out) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char buf[1024];
    while (srcLeft > 0) {
        char* dst = buf;
        size_t dstLeft = sizeof buf;
        size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buf, size_t(dst - buf));
        if (r == size_t(-1) && errno != E2BIG) break;
    }
    // Flush any shift state (none for these encodings, but be exact).
    char* dst = buf;
    size_t dstLeft = sizeof buf;
    iconv(cd, nullptr, nullptr, &dst, &dstLeft);
    out.append(buf, size_t(dst - buf));
    return in.size() - srcLeft;
}

// Length of the UTF-8 sequence that starts with `c` (1 for a stray byte).
size_t utf8Length(unsigned char c) { return std::max<size_t>(1, utf8LengthOfLead(c)); }

}  // namespace

void upperInPlace(char* s) {
    if (!s) return;
    for (unsigned char* p = reinterpret_cast<unsigned char*>(s); *p; ++p) {
        if (isLeadByte(*p)) {
            if (p[1] == 0) break;
            ++p;  // the trail byte is never folded
            continue;
        }
        *p = fold(*p);
    }
}

std::string upperCopy(std::string_view s) {
    std::string out(s);
    for (size_t i = 0; i < out.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        if (isLeadByte(c)) {
            if (i + 1 < out.size() && out[i + 1] != 0) ++i;
            continue;
        }
        out[i] = static_cast<char>(fold(c));
    }
    return out;
}

int compareNoCase(std::string_view a, std::string_view b) {
    size_t i = 0;
    bool trail = false;  // the bytes at i (equal so far on both sides) are trail bytes
    while (i < a.size() && i < b.size()) {
        unsigned char ca = static_cast<unsigned char>(a[i]);
        unsigned char cb = static_cast<unsigned char>(b[i]);
        if (!trail) {
            ca = fold(ca);
            cb = fold(cb);
        }
        if (ca != cb) return ca < cb ? -1 : 1;
        trail = !trail && isLeadByte(ca);
        ++i;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool endsWithNoCase(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && compareNoCase(s.substr(s.size() - tail.size()), tail) == 0;
}

bool equalAsciiNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (upperAscii(static_cast<unsigned char>(a[i])) != upperAscii(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string toUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 3 / 2);
    thread_local Converter conv("UTF-8", "CP932");
    if (!conv.ok()) {
        // No converter: ASCII passes, everything else is replaced.
        for (unsigned char c : bytes) out += c < 0x80 ? std::string(1, char(c)) : "\xEF\xBF\xBD";
        return out;
    }
    while (!bytes.empty()) {
        size_t used = convertRun(conv.get(), bytes, out);
        bytes.remove_prefix(used);
        if (bytes.empty()) break;
        // The byte (or double-byte code) at the front does not convert.
        out += "\xEF\xBF\xBD";
        unsigned char c = static_cast<unsigned char>(bytes[0]);
        size_t skip = 1;
        if (isLeadByte(c) && bytes.size() >= 2 && isTrailByte(static_cast<unsigned char>(bytes[1]))) skip = 2;
        bytes.remove_prefix(skip);
    }
    return out;
}

std::string fromUtf8(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    thread_local Converter conv("CP932", "UTF-8");
    if (!conv.ok()) {
        for (unsigned char c : utf8) out += c < 0x80 ? char(c) : '?';
        return out;
    }
    while (!utf8.empty()) {
        size_t used = convertRun(conv.get(), utf8, out);
        utf8.remove_prefix(used);
        if (utf8.empty()) break;
        out += '?';
        size_t skip = utf8Length(static_cast<unsigned char>(utf8[0]));
        // A stray or truncated sequence: skip only its continuation bytes.
        size_t n = 1;
        while (n < skip && n < utf8.size() && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80) ++n;
        utf8.remove_prefix(n);
    }
    return out;
}

}  // namespace qms::win::kernel::cp932
