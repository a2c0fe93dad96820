// SPDX-License-Identifier: GPL-3.0-or-later
// The KERNEL profile functions: GetPrivateProfileInt and
// GetPrivateProfileString over the parsed files, WritePrivateProfileString
// through the writer, and the held writes of BeginProfileWrites and
// EndProfileWrites.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "win/context.h"
#include "win/kernel/cp932.h"
#include "win/kernel/drive_file.h"
#include "win/kernel/drives.h"
#include "win/kernel/error.h"
#include "win/kernel/kernel16.h"
#include "win/kernel/profile_files.h"
#include "win/kernel/profile_text.h"
#include "win/kernel/profile_trace.h"
#include "win/kernel/profile_write.h"
#include "win/kernel/windows_folder.h"
#include "win/trace.h"

namespace qms::win::kernel {

namespace {

// Writes held between BeginProfileWrites and EndProfileWrites.
struct HeldProfileWrites {
    struct Held {
        std::string file;  // the name as the caller gave it
        std::vector<ProfileEdit> edits;
    };
    std::optional<Held> held;
};

// Copies `s` truncated to bufferSize - 1 bytes and a zero; returns the count.
int copyTruncated(std::string_view s, LPSTR buffer, int bufferSize) {
    size_t n = std::min(s.size(), size_t(bufferSize - 1));
    if (n) std::memcpy(buffer, s.data(), n);
    buffer[n] = 0;
    return int(n);
}

// Names as a double-zero-terminated list; when they do not fit, the list is
// cut, ended with two zeros, and the result is bufferSize - 2.
int copyList(const std::vector<std::string_view>& names, LPSTR buffer, int bufferSize) {
    std::string all;
    for (std::string_view n : names) {
        all += n;
        all += '\0';
    }
    if (all.size() + 1 <= size_t(bufferSize)) {
        std::memcpy(buffer, all.data(), all.size());
        buffer[all.size()] = 0;
        if (all.empty() && bufferSize >= 2) buffer[1] = 0;
        return int(all.size());
    }
    if (bufferSize < 2) {
        buffer[0] = 0;
        return 0;
    }
    size_t n = size_t(bufferSize - 2);
    std::memcpy(buffer, all.data(), n);
    buffer[n] = 0;
    buffer[n + 1] = 0;
    return int(n);
}

// Windows 3.1 reads an integer from the value's leading sign and digits and
// returns it as a 16-bit UINT: a value above 65535 gives 65535, -1 to -32768
// give their 16-bit two's complement (-5 gives 65531), anything below -32768
// gives 32768. A value without leading digits (also an empty one) is 0.
UINT parseProfileInt(std::string_view v) {
    size_t i = 0;
    bool negative = false;
    if (i < v.size() && (v[i] == '-' || v[i] == '+')) negative = v[i++] == '-';
    long long n = 0;
    while (i < v.size() && v[i] >= '0' && v[i] <= '9') {
        if (n < 1000000) n = n * 10 + (v[i] - '0');  // saturates well beyond 65535
        ++i;
    }
    if (negative) n = -n;
    if (n > 65535) return 65535;
    if (n >= 0) return UINT(n);
    if (n < -32768) return UINT(32768);
    return UINT(uint16_t(int16_t(n)));
}

// A write that failed is said on standard error with the file's host path,
// so that the user learns which file and why whatever the program shows.
void reportWriteFailure(LPCSTR file, const std::optional<std::string>& hostPath, const std::string& why) {
    std::string name = hostPath ? traceQuoted(*hostPath) : traceText(file);
    std::fprintf(stderr, "qmsmov: cannot write %s: %s\n", name.c_str(), why.c_str());
}

std::shared_ptr<const ProfileText> loadForRead(LPCSTR file) {
    if (!file) return nullptr;
    auto path = profileHostPath(file, false);
    if (path) return loadProfileFile(*path);
    // A file inside a drive's disc image: read whole, as a host file is.
    auto f = hasDriveLetter(file) ? openDriveFile(file) : nullptr;
    if (!f || f->size() > kMaxProfileBytes) return nullptr;
    std::string bytes(size_t(f->size()), '\0');
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t r = f->readAt(done, bytes.data() + done, bytes.size() - done);
        if (r <= 0) return nullptr;
        done += size_t(r);
    }
    return std::make_shared<const ProfileText>(std::move(bytes));
}

}  // namespace

}  // namespace qms::win::kernel

using namespace qms::win::kernel;
using qms::win::ctx;
namespace cp932 = qms::win::cp932;

UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR file) {
    UINT result = UINT(defaultValue);
    if (section && key) {
        auto text = loadForRead(file);
        if (text) {
            if (auto v = text->find(section, key)) result = parseProfileInt(stripProfileQuotes(*v));
        }
    }
    if (tracingProfiles()) {
        bool secret = isSecretKey(key);
        ctx().trace().printf("profile", "GetPrivateProfileInt(%s, %s, %s, %s) = %s", traceArg(section).c_str(),
                             traceArg(key).c_str(), secret ? "<hidden>" : std::to_string(defaultValue).c_str(),
                             traceArg(file).c_str(), secret ? "<hidden>" : std::to_string(result).c_str());
    }
    return result;
}

// Windows 3.1 semantics: a null section lists the section names, a null key
// the key names of the section (each zero-terminated, the list ended by a
// second zero); otherwise the value (quotes removed) or else the default
// (trailing blanks removed; null is the empty text) is copied, cut to
// bufferSize - 1 bytes. The result is the number of bytes copied without the
// terminating zero. No buffer or a size of 0 or less copies nothing.
INT GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, INT bufferSize,
                            LPCSTR file) {
    int result = 0;
    enum { Value, Names, Nothing } shown = Value;
    if (!buffer || bufferSize <= 0) {
        shown = Nothing;
    } else {
        auto text = loadForRead(file);
        if (!section) {
            shown = Names;
            result = copyList(text ? text->sectionNames() : std::vector<std::string_view>{}, buffer, bufferSize);
        } else if (!key) {
            shown = Names;
            std::optional<std::vector<std::string_view>> names;
            if (text) names = text->keyNames(section);
            result = copyList(names ? *names : std::vector<std::string_view>{}, buffer, bufferSize);
        } else {
            std::optional<std::string_view> v;
            if (text) v = text->find(section, key);
            if (v) {
                result = copyTruncated(stripProfileQuotes(*v), buffer, bufferSize);
            } else {
                std::string_view d = defaultValue ? std::string_view(defaultValue) : std::string_view();
                while (!d.empty() && (d.back() == ' ' || d.back() == '\t')) d.remove_suffix(1);
                result = copyTruncated(d, buffer, bufferSize);
            }
        }
    }
    if (tracingProfiles()) {
        bool secret = isSecretKey(key);
        std::string out;
        if (shown == Value)
            out = secret ? "<hidden>" : traceText(std::string_view(buffer, size_t(result)));
        else if (shown == Names)
            out = traceList(buffer, result);
        // The stored password shows neither its text nor its length.
        std::string count = secret && shown == Value ? std::string() : std::to_string(result);
        ctx().trace().printf("profile", "GetPrivateProfileString(%s, %s, %s, %d, %s) = %s%s%s",
                             traceArg(section).c_str(), traceArg(key).c_str(),
                             secret && defaultValue ? "<hidden>" : traceArg(defaultValue).c_str(), int(bufferSize),
                             traceArg(file).c_str(), count.c_str(), count.empty() || out.empty() ? "" : " ",
                             out.c_str());
    }
    return INT(result);
}

// A null value deletes the key, a null key deletes the whole section (its
// header and every line up to the next section); deleting what is not there
// succeeds without touching the file. A null section writes nothing and
// fails. Texts that could not be read back as written (line breaks, "]" in a
// section name, "=" in a key name, empty names) are refused with FALSE.
BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
    HeldProfileWrites& state = ctx().state<HeldProfileWrites>();
    std::string why;
    uint32_t code = ERROR_INVALID_DATA;
    bool ok = false, held = false;
    std::optional<std::string> path;
    if (!section) {
        why = "no section";
    } else if (auto checked = checkProfileTexts(section, key, value); !checked) {
        why = checked.error();
    } else if (!file) {
        why = "no file name";
    } else {
        ProfileEdit edit;
        edit.kind = !key ? ProfileEdit::DeleteSection : !value ? ProfileEdit::DeleteKey : ProfileEdit::SetValue;
        edit.section = section;
        edit.key = key ? key : "";
        edit.value = value ? value : "";
        if (state.held && cp932::compareNoCase(file, state.held->file) == 0) {
            state.held->edits.push_back(std::move(edit));
            ok = held = true;
        } else if (path = profileHostPath(file, true); !path) {
            why = "no such folder or drive";
            code = ERROR_PATH_NOT_FOUND;
        } else if (auto written = editProfileFile(*path, systemStandIn(file), {edit}); !written) {
            why = written.error().why;
            code = written.error().code;
        } else {
            ok = true;
        }
    }
    setLastError(ok ? 0 : code);
    if (!ok && file && code != ERROR_INVALID_DATA) reportWriteFailure(file, path, why);
    if (tracingProfiles()) {
        bool secret = isSecretKey(key);
        ctx().trace().printf("profile", "WritePrivateProfileString(%s, %s, %s, %s) = %d%s%s%s",
                             traceArg(section).c_str(), traceArg(key).c_str(),
                             secret && value ? "<hidden>" : traceArg(value).c_str(), traceArg(file).c_str(),
                             ok ? 1 : 0, ok ? (held ? " (held)" : "") : " (", ok ? "" : why.c_str(), ok ? "" : ")");
    }
    return ok ? TRUE : FALSE;
}

// A second Begin before the End is refused; the writes then go on one by one.
BOOL BeginProfileWrites(LPCSTR file) {
    HeldProfileWrites& state = ctx().state<HeldProfileWrites>();
    bool ok = file && *file && !state.held;
    if (ok) state.held = HeldProfileWrites::Held{file, {}};
    ctx().trace().printf("profile", "BeginProfileWrites(%s) = %d", traceArg(file).c_str(), ok ? 1 : 0);
    return ok ? TRUE : FALSE;
}

BOOL EndProfileWrites(LPCSTR file) {
    HeldProfileWrites& state = ctx().state<HeldProfileWrites>();
    std::string why;
    uint32_t code = ERROR_INVALID_DATA;
    bool ok = false;
    size_t count = 0;
    std::optional<std::string> path;
    if (!file || !state.held || cp932::compareNoCase(file, state.held->file) != 0) {
        why = "no BeginProfileWrites for the file";
    } else {
        HeldProfileWrites::Held held = std::move(*state.held);
        state.held.reset();
        count = held.edits.size();
        if (held.edits.empty()) {
            ok = true;
        } else if (path = profileHostPath(file, true); !path) {
            why = "no such folder or drive";
            code = ERROR_PATH_NOT_FOUND;
        } else if (auto written = editProfileFile(*path, systemStandIn(file), held.edits); !written) {
            why = written.error().why;
            code = written.error().code;
        } else {
            ok = true;
        }
        if (!ok) reportWriteFailure(file, path, why);
    }
    setLastError(ok ? 0 : code);
    ctx().trace().printf("profile", "EndProfileWrites(%s) = %d, %zu held write%s%s%s%s", traceArg(file).c_str(),
                         ok ? 1 : 0, count, count == 1 ? "" : "s", ok ? "" : " (", ok ? "" : why.c_str(),
                         ok ? "" : ")");
    return ok ? TRUE : FALSE;
}
