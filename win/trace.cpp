// SPDX-License-Identifier: GPL-3.0-or-later
#include "win/trace.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "win/utf8.h"

namespace qms::win {

const std::set<std::string, std::less<>>& Trace::knownChannels() {
    static const std::set<std::string, std::less<>> names = {"host",   "win",  "msg",     "timer", "hook",
                                                             "ime",    "wave", "profile", "drive", "movie",
                                                             "dialog", "help", "pen",     "input", "dump"};
    return names;
}

Expected<void, std::string> Trace::configure(std::string_view plan) {
    on_.clear();
    if (plan.empty()) return {};
    if (plan == "all") {
        on_ = knownChannels();
        return {};
    }
    size_t start = 0;
    while (start <= plan.size()) {
        size_t comma = plan.find(',', start);
        if (comma == std::string_view::npos) comma = plan.size();
        std::string_view name = plan.substr(start, comma - start);
        if (name == "all") {
            on_ = knownChannels();
        } else if (knownChannels().count(name) == 0) {
            on_.clear();
            return Unexpected(std::string(name));
        } else {
            on_.emplace(name);
        }
        start = comma + 1;
    }
    return {};
}

void Trace::write(std::string_view channel, std::string_view text) const {
    if (!enabled(channel)) return;
    std::string line = std::to_string(clock_ ? clock_() : 0);
    line += ' ';
    line += channel;
    line += ": ";
    line += text;
    line += '\n';
    if (capture_) *capture_ += line;
    // The capture has its line already, so a failing stream does not affect it. errno is saved
    // before further calls can change it.
    if (sink_ && (fwrite(line.data(), 1, line.size(), sink_) != line.size() || fflush(sink_) != 0)) {
        // A full disk, or a pipe whose reader went away: the run goes on
        // without its trace, and says so once.
        int error = errno;
        sink_ = nullptr;
        fprintf(stderr, "qmsmov: the trace cannot be written (%s); no more trace lines\n", strerror(error));
    }
}

void Trace::printf(std::string_view channel, const char* fmt, ...) const {
    if (!enabled(channel)) return;
    va_list ap;
    va_start(ap, fmt);
    // Measuring uses up an argument list, so it runs on a copy and ap stays fresh for the real
    // pass.
    va_list copy;
    va_copy(copy, ap);
    int n = vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::vector<char> buf(size_t(n > 0 ? n : 0) + 1);
    vsnprintf(buf.data(), buf.size(), fmt, ap);
    va_end(ap);
    write(channel, std::string_view(buf.data(), size_t(n > 0 ? n : 0)));
}

std::string traceEscaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    auto escape = [&](size_t i) {
        char esc[8];
        std::snprintf(esc, sizeof esc, "\\x%02X", static_cast<unsigned char>(text[i]));
        out += esc;
    };
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t n = utf8CharAt(text, i);
        if (n == 0 || c < 0x20 || c == 0x7F || c == '"') {
            // Goes on by one byte, so the byte after a broken one is judged anew; a tab becomes
            // \x09.
            escape(i++);
        } else if (c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
            escape(i++);  // U+0080 to U+009F, the C1 controls
            escape(i++);
        } else {
            out.append(text, i, n);
            i += n;
        }
    }
    return out;
}

std::string traceQuoted(std::string_view text) { return "\"" + traceEscaped(text) + "\""; }

}  // namespace qms::win
