// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/headless/script.h"

#include <cctype>
#include <charconv>

#include "host/keys.h"

namespace qms::host {

namespace {

// The words are views into `line`, so they last only as long as its text does. Runs of blanks give
// no empty words.
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
        if (j > i) out.push_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}

std::string upper(std::string_view s) {
    std::string u(s);
    for (char& c : u) c = char(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

// Reads into a long long so that one range check serves int and uint32_t alike. The whole word
// must be a number: "12x" fails, as does a leading plus, and `out` then keeps its value.
template <class T>
bool number(std::string_view s, T& out, T lo, T hi) {
    if (s.empty()) return false;
    long long v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || v < (long long)lo || v > (long long)hi) return false;
    out = T(v);
    return true;
}

bool buttonOf(std::string_view s, Button& b) {
    std::string u = upper(s);
    if (u == "LEFT")
        b = Button::Left;
    else if (u == "RIGHT")
        b = Button::Right;
    else if (u == "MIDDLE")
        b = Button::Middle;
    else
        return false;
    return true;
}

// The entry of `table` named `upperName`, or null.
template <class T, size_t N>
const keys::Named<T>* lookUp(const keys::Named<T> (&table)[N], std::string_view upperName) {
    for (const auto& e : table)
        if (e.name == upperName) return &e;
    return nullptr;
}

using Words = std::vector<std::string_view>;
using Reason = std::optional<std::string>;  // why a line does not fit its verb

bool readXY(const Words& w, size_t at, ScriptStep& s) {
    return w.size() > at + 1 && number<int>(w[at], s.x, -32768, 32767) && number<int>(w[at + 1], s.y, -32768, 32767);
}

Reason readWait(const Words& w, std::string_view, ScriptStep& s) {
    if (w.size() != 2 || !number<uint32_t>(w[1], s.ms, 0, 86400000)) return "wait needs milliseconds";
    return std::nullopt;
}

Reason readMove(const Words& w, std::string_view, ScriptStep& s) {
    if (w.size() != 3 || !readXY(w, 1, s)) return "move needs X Y";
    return std::nullopt;
}

// click, down and up: a place and, at will, the button.
Reason readPress(const Words& w, std::string_view, ScriptStep& s) {
    if ((w.size() != 3 && w.size() != 4) || !readXY(w, 1, s))
        return std::string(w[0]) + " needs X Y [left|right|middle]";
    if (w.size() == 4 && !buttonOf(w[3], s.button)) return "unknown button";
    return std::nullopt;
}

Reason readDblClick(const Words& w, std::string_view, ScriptStep& s) {
    if (w.size() != 3 || !readXY(w, 1, s)) return "dblclick needs X Y";
    return std::nullopt;
}

// A key name after any of the alt+, shift+ and ctrl+ prefixes.
Reason readKey(const Words& w, std::string_view, ScriptStep& s) {
    if (w.size() != 2) return "key needs one key name";
    std::string_view name = w[1];
    for (;;) {
        std::string u = upper(name);
        if (u.rfind("ALT+", 0) == 0)
            s.alt = true;
        else if (u.rfind("SHIFT+", 0) == 0)
            s.shift = true;
        else if (u.rfind("CTRL+", 0) == 0)
            s.ctrl = true;
        else
            break;
        name.remove_prefix(name.find('+') + 1);
    }
    s.vk = virtualKeyOf(name);
    if (!s.vk) return "unknown key";
    return std::nullopt;
}

// The text is all of the line after the blank that ends the verb.
Reason readType(const Words&, std::string_view raw, ScriptStep& s) {
    size_t at = raw.find_first_of(" \t", raw.find_first_not_of(" \t"));
    if (at != std::string_view::npos) s.text = std::string(raw.substr(at + 1));
    if (s.text.empty()) return "type needs text";
    return std::nullopt;
}

Reason readSysCommand(const Words& w, std::string_view, ScriptStep& s) {
    auto* c = w.size() == 2 ? lookUp(keys::kSysCommands, upper(w[1])) : nullptr;
    if (!c) return "unknown system command";
    s.syscmd = c->value;
    return std::nullopt;
}

Reason readSnap(const Words& w, std::string_view, ScriptStep& s) {
    if (w.size() != 2) return "snap needs a file";
    s.text = std::string(w[1]);
    return std::nullopt;
}

// deactivate, dump and end: the verb alone.
Reason readNothing(const Words& w, std::string_view, ScriptStep&) {
    if (w.size() == 1) return std::nullopt;
    std::string verb(w[0]);
    for (char& c : verb) c = char(std::tolower(static_cast<unsigned char>(c)));
    return verb + " takes nothing";
}

struct Verb {
    std::string_view name;  // upper case; the script's may be in any case
    ScriptStep::Kind kind;
    Reason (*read)(const Words& words, std::string_view line, ScriptStep& step);
    bool wholeLine = false;  // the line is read with its '#', never a comment
};

constexpr Verb kVerbs[] = {
    {"WAIT", ScriptStep::Kind::Wait, readWait},
    {"MOVE", ScriptStep::Kind::Move, readMove},
    {"CLICK", ScriptStep::Kind::Click, readPress},
    {"DOWN", ScriptStep::Kind::Down, readPress},
    {"UP", ScriptStep::Kind::Up, readPress},
    {"DBLCLICK", ScriptStep::Kind::DblClick, readDblClick},
    {"KEY", ScriptStep::Kind::Key, readKey},
    {"TYPE", ScriptStep::Kind::Type, readType, true},
    {"DEACTIVATE", ScriptStep::Kind::Deactivate, readNothing},
    {"SYSCOMMAND", ScriptStep::Kind::SysCommand, readSysCommand},
    {"SNAP", ScriptStep::Kind::Snap, readSnap},
    {"DUMP", ScriptStep::Kind::Dump, readNothing},
    {"END", ScriptStep::Kind::End, readNothing},
};

// The verb a line's first word names, or null.
const Verb* verbOf(const Words& w) {
    if (w.empty()) return nullptr;
    std::string name = upper(w[0]);
    for (const Verb& v : kVerbs)
        if (v.name == name) return &v;
    return nullptr;
}

}  // namespace

int virtualKeyOf(std::string_view name) {
    std::string u = upper(name);
    // Letters and digits have their upper-case ASCII character as their key code: "a" gives 0x41.
    if (u.size() == 1 && (std::isalnum(static_cast<unsigned char>(u[0])))) return u[0];
    if (auto* k = lookUp(keys::kNamedKeys, u)) return k->value;
    if (u.size() >= 2 && u[0] == 'F') {
        int n = 0;
        // "F5" gives 0x70 + 5 - 1 = 0x74; "F13" is out of range and ends up unknown.
        if (number<int>(std::string_view(u).substr(1), n, 1, keys::F12 - keys::F1 + 1)) return keys::F1 + n - 1;
    }
    // Exactly two hex digits, with the prefix already upper-cased; 0x00 is refused because 0 means
    // unknown.
    if (u.size() == 4 && u[0] == '0' && u[1] == 'X') {
        int v = 0;
        auto [p, ec] = std::from_chars(u.data() + 2, u.data() + 4, v, 16);
        if (ec == std::errc() && p == u.data() + 4 && v > 0) return v;
    }
    return 0;
}

std::optional<std::vector<ScriptStep>> parseScript(std::string_view text, ScriptError& error) {
    std::vector<ScriptStep> steps;
    int lineNo = 0;
    for (size_t pos = 0; pos <= text.size();) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) nl = text.size();
        std::string_view raw = text.substr(pos, nl - pos);
        pos = nl + 1;
        ++lineNo;
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        std::string_view line = raw;
        const Verb* first = verbOf(words(raw));
        if (!first || !first->wholeLine) line = line.substr(0, line.find('#'));
        Words w = words(line);
        if (w.empty()) continue;
        ScriptStep s;
        s.line = lineNo;
        const Verb* verb = verbOf(w);
        Reason why = verb ? verb->read(w, raw, s) : Reason("unknown step");
        if (why) {
            error.line = lineNo;
            error.message = *why + ": \"" + std::string(raw) + "\"";
            return std::nullopt;
        }
        s.kind = verb->kind;
        steps.push_back(std::move(s));
    }
    return steps;
}

}  // namespace qms::host
