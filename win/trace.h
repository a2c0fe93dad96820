// SPDX-License-Identifier: GPL-3.0-or-later
// Trace channels: "TICKS channel: text" lines, switched on by QMS_TRACE.
// Texts are UTF-8; callers convert CP932 copies with cp932::toUtf8 first.
#pragma once
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "host/expected.h"

namespace qms::win {

class Trace {
public:
    // Every channel name the program knows.
    static const std::set<std::string, std::less<>>& knownChannels();

    // Parses a QMS_TRACE value ("all" or "a,b,c"); fails with the first
    // unknown name, and then no channel is on.
    Expected<void, std::string> configure(std::string_view plan);
    // Lines go to this stream (standard error unless a file was given).
    void setSink(FILE* sink) { sink_ = sink; }
    void setClock(std::function<uint32_t()> clock) { clock_ = std::move(clock); }
    void enable(std::string_view channel) { on_.emplace(channel); }

    bool enabled(std::string_view channel) const { return hushed_ == 0 && on_.find(channel) != on_.end(); }
    void write(std::string_view channel, std::string_view text) const;
    [[gnu::format(printf, 3, 4)]] void printf(std::string_view channel, const char* fmt, ...) const;

    // Lines written since the last call (for tests reading the trace).
    void captureTo(std::string* buffer) { capture_ = buffer; }

    // While a Hush lives no channel writes a line: what follows from a key
    // in a password field, counted in lines, would tell the password's length.
    class Hush {
    public:
        explicit Hush(Trace& trace) : trace_(trace) { ++trace_.hushed_; }
        ~Hush() { --trace_.hushed_; }
        Hush(const Hush&) = delete;
        Hush& operator=(const Hush&) = delete;

    private:
        Trace& trace_;
    };

private:
    std::set<std::string, std::less<>> on_;
    mutable FILE* sink_ = stderr;  // null once it cannot be written
    std::string* capture_ = nullptr;
    std::function<uint32_t()> clock_;
    int hushed_ = 0;
};

// A text made safe for one trace line, to be put inside double quotes:
// control characters (C0, DEL and C1), the double quote and every byte that
// is not part of a well-formed UTF-8 character are written as \xNN, so that
// no text can break a line, forge one or end its quotes early.
std::string traceEscaped(std::string_view text);
// The same inside its double quotes.
std::string traceQuoted(std::string_view text);

}  // namespace qms::win
