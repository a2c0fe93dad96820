// SPDX-License-Identifier: GPL-3.0-or-later
// KERNEL string functions: comparison, length, copy, upper-casing, wsprintf.
// All texts are code page 932 bytes; case folding never touches the trail
// byte of a double-byte character.
#include <cstdarg>
#include <cstring>
#include <string_view>

#include "win/kernel/cp932.h"
#include "win/kernel/kernel16.h"

namespace {

std::string_view view(LPCSTR s) { return s ? std::string_view(s) : std::string_view(); }

// Windows' wsprintf writes at most this many bytes, the terminating zero included.
constexpr int kWsprintfMax = 1024;

class Out {
public:
    explicit Out(LPSTR buffer) : buf_(buffer) {}
    void put(char c) {
        if (n_ < kWsprintfMax - 1) buf_[n_++] = c;
    }
    void put(const char* s, size_t len) {
        for (size_t i = 0; i < len; ++i) put(s[i]);
    }
    void pad(char c, int count) {
        for (int i = 0; i < count; ++i) put(c);
    }
    int finish() {
        buf_[n_] = 0;
        return n_;
    }

private:
    LPSTR buf_;
    int n_ = 0;
};

// Digits of `v` in `base`, most significant first, into `digits`; returns the count.
int toDigits(uint32_t v, unsigned base, bool upper, char* digits) {
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char rev[16];
    int n = 0;
    do {
        rev[n++] = set[v % base];
        v /= base;
    } while (v);
    for (int i = 0; i < n; ++i) digits[i] = rev[n - 1 - i];
    return n;
}

}  // namespace

INT lstrcmpi(LPCSTR a, LPCSTR b) {
    int r = qms::win::cp932::compareNoCase(view(a), view(b));
    return INT(r < 0 ? -1 : r > 0 ? 1 : 0);
}

INT lstrcmp(LPCSTR a, LPCSTR b) {
    int r = view(a).compare(view(b));  // unsigned byte order
    return INT(r < 0 ? -1 : r > 0 ? 1 : 0);
}

INT lstrlen(LPCSTR s) { return s ? INT(std::strlen(s)) : 0; }

LPSTR lstrcpy(LPSTR dst, LPCSTR src) {
    if (!dst) return nullptr;
    if (!src) {
        dst[0] = 0;
        return dst;
    }
    std::memmove(dst, src, std::strlen(src) + 1);
    return dst;
}

LPSTR AnsiUpper(LPSTR s) {
    // A "pointer" whose high word is zero carries one character in its low byte.
    uintptr_t value = reinterpret_cast<uintptr_t>(s);
    if (value < 0x10000) {
        unsigned char c = qms::win::cp932::upperAscii(static_cast<unsigned char>(value & 0xFF));
        return reinterpret_cast<LPSTR>(uintptr_t(c));
    }
    qms::win::cp932::upperInPlace(s);
    return s;
}

namespace {

// One conversion: %[-][#][0][width][.precision][l]type.
struct Conversion {
    bool left = false, alt = false, zero = false, isLong = false;
    int width = 0;
    int precision = -1;  // -1: none given
    char type = 0;       // 0 at the end of the format
};

// Reads the conversion after its '%' at `p`; returns where the text goes on.
const char* parseConversion(const char* p, Conversion& c) {
    for (;; ++p) {
        if (*p == '-')
            c.left = true;
        else if (*p == '#')
            c.alt = true;
        else if (*p == '0')
            c.zero = true;
        else
            break;
    }
    while (*p >= '0' && *p <= '9') c.width = c.width * 10 + (*p++ - '0');
    if (*p == '.') {
        ++p;
        c.precision = 0;
        while (*p >= '0' && *p <= '9') c.precision = c.precision * 10 + (*p++ - '0');
    }
    if (*p == 'l' || *p == 'L') {
        c.isLong = true;
        ++p;
    }
    c.type = *p;
    return *p ? p + 1 : p;
}

// A text (%c, %s) padded to the width.
void putText(Out& out, const Conversion& c, const char* s, size_t len) {
    int padding = c.width > int(len) ? c.width - int(len) : 0;
    if (!c.left) out.pad(c.zero ? '0' : ' ', padding);
    out.put(s, len);
    if (c.left) out.pad(' ', padding);
}

// A number: sign or prefix, zeros up to the precision, padding to the width.
void putNumber(Out& out, const Conversion& c, bool negative, const char* prefix, const char* digits, int ndigits) {
    int zeros = c.precision > ndigits ? c.precision - ndigits : 0;
    if (c.precision == 0 && ndigits == 1 && digits[0] == '0') ndigits = 0;
    int body = int(negative) + int(std::strlen(prefix)) + zeros + ndigits;
    int padding = c.width > body ? c.width - body : 0;
    if (!c.left && !c.zero) out.pad(' ', padding);
    if (negative) out.put('-');
    out.put(prefix, std::strlen(prefix));
    if (!c.left && c.zero) out.pad('0', padding);
    out.pad('0', zeros);
    out.put(digits, size_t(ndigits));
    if (c.left) out.pad(' ', padding);
}

}  // namespace

// Formats as Windows' wsprintf does: %[-][#][0][width][.precision][l]type
// with the types c, d, i, u, x, X, s; "%%" is a percent sign. Without `l`
// the numeric arguments are 16-bit (they arrive promoted to int), with `l`
// 32-bit. At most 1023 bytes are written, and a terminating zero.
INT wsprintf(LPSTR buffer, LPCSTR format, ...) {
    if (!buffer) return 0;
    Out out(buffer);
    if (!format) return INT(out.finish());
    va_list ap;
    va_start(ap, format);
    for (const char* p = format; *p;) {
        if (*p != '%') {
            out.put(*p++);
            continue;
        }
        const char* conversion = p;
        Conversion c;
        p = parseConversion(p + 1, c);
        char digits[16];
        int ndigits = 0;
        const char* prefix = "";
        bool negative = false;
        switch (c.type) {
            case '%': out.put('%'); continue;
            case 'c': {
                char ch = static_cast<char>(va_arg(ap, int));
                putText(out, c, &ch, 1);
                continue;
            }
            case 's': {
                const char* s = va_arg(ap, const char*);
                if (!s) s = "(null)";
                size_t len = std::strlen(s);
                if (c.precision >= 0 && size_t(c.precision) < len) len = size_t(c.precision);
                putText(out, c, s, len);
                continue;
            }
            case 'd':
            case 'i': {
                int32_t v = c.isLong ? va_arg(ap, int32_t) : int16_t(va_arg(ap, int));
                negative = v < 0;
                uint32_t mag = negative ? uint32_t(0) - uint32_t(v) : uint32_t(v);
                ndigits = toDigits(mag, 10, false, digits);
                break;
            }
            case 'u': {
                uint32_t v = c.isLong ? va_arg(ap, uint32_t) : uint16_t(va_arg(ap, int));
                ndigits = toDigits(v, 10, false, digits);
                break;
            }
            case 'x':
            case 'X': {
                uint32_t v = c.isLong ? va_arg(ap, uint32_t) : uint16_t(va_arg(ap, int));
                ndigits = toDigits(v, 16, c.type == 'X', digits);
                if (c.alt && v) prefix = c.type == 'X' ? "0X" : "0x";
                break;
            }
            default:
                // Not a known conversion: the text is copied as it stands.
                out.put(conversion, size_t(p - conversion));
                continue;
        }
        putNumber(out, c, negative, prefix, digits, ndigits);
    }
    va_end(ap);
    return INT(out.finish());
}
