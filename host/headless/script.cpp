// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/headless/script.h"

#include <cctype>
#include <charconv>

#include "host/keys.h"

namespace qms::host {

namespace {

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
    if (u == "LEFT") b = Button::Left;
    else if (u == "RIGHT") b = Button::Right;
    else if (u == "MIDDLE") b = Button::Middle;
    else return false;
    return true;
}

// The entry of `table` named `upperName`, or null.
template <class T, size_t N>
const keys::Named<T>* lookUp(const keys::Named<T> (&table)[N], std::string_view upperName) {
    for (const auto& e : table)
        if (e.name == upperName) return &e;
    return nullptr;
}

}  // namespace

int virtualKeyOf(std::string_view name) {
    std::string u = upper(name);
    if (u.size() == 1 && (std::isalnum(static_cast<unsigned char>(u[0])))) return u[0];
    if (auto* k = lookUp(keys::kNamedKeys, u)) return k->value;
    if (u.size() >= 2 && u[0] == 'F') {
        int n = 0;
        if (number<int>(std::string_view(u).substr(1), n, 1, keys::F12 - keys::F1 + 1)) return keys::F1 + n - 1;
    }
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
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) nl = text.size();
        std::string_view raw = text.substr(pos, nl - pos);
        pos = nl + 1;
        ++lineNo;
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        // `type` keeps its text whole, '#' included; other lines drop comments.
        auto w0 = words(raw);
        bool isType = !w0.empty() && upper(w0[0]) == "TYPE";
        std::string_view line = raw;
        if (!isType) {
            size_t hash = line.find('#');
            if (hash != std::string_view::npos) line = line.substr(0, hash);
        }
        auto w = words(line);
        if (w.empty()) {
            if (nl == text.size()) break;
            continue;
        }
        ScriptStep s;
        s.line = lineNo;
        std::string verb = upper(w[0]);
        auto fail = [&](const std::string& why) {
            error.line = lineNo;
            error.message = why + ": \"" + std::string(raw) + "\"";
            return std::nullopt;
        };
        auto xy = [&](size_t at) {
            return w.size() > at + 1 && number<int>(w[at], s.x, -32768, 32767) && number<int>(w[at + 1], s.y, -32768, 32767);
        };
        if (verb == "WAIT") {
            if (w.size() != 2 || !number<uint32_t>(w[1], s.ms, 0, 86400000)) return fail("wait needs milliseconds");
            s.kind = ScriptStep::Kind::Wait;
        } else if (verb == "MOVE") {
            if (w.size() != 3 || !xy(1)) return fail("move needs X Y");
            s.kind = ScriptStep::Kind::Move;
        } else if (verb == "CLICK" || verb == "DOWN" || verb == "UP") {
            if ((w.size() != 3 && w.size() != 4) || !xy(1)) return fail(std::string(w[0]) + " needs X Y [left|right|middle]");
            if (w.size() == 4 && !buttonOf(w[3], s.button)) return fail("unknown button");
            s.kind = verb == "CLICK" ? ScriptStep::Kind::Click : verb == "DOWN" ? ScriptStep::Kind::Down : ScriptStep::Kind::Up;
        } else if (verb == "DBLCLICK") {
            if (w.size() != 3 || !xy(1)) return fail("dblclick needs X Y");
            s.kind = ScriptStep::Kind::DblClick;
        } else if (verb == "KEY") {
            if (w.size() != 2) return fail("key needs one key name");
            std::string_view name = w[1];
            for (;;) {
                std::string u = upper(name);
                if (u.rfind("ALT+", 0) == 0) s.alt = true;
                else if (u.rfind("SHIFT+", 0) == 0) s.shift = true;
                else if (u.rfind("CTRL+", 0) == 0) s.ctrl = true;
                else break;
                name.remove_prefix(name.find('+') + 1);
            }
            s.vk = virtualKeyOf(name);
            if (!s.vk) return fail("unknown key");
            s.kind = ScriptStep::Kind::Key;
        } else if (verb == "TYPE") {
            size_t at = raw.find_first_of(" \t", raw.find_first_not_of(" \t"));
            if (at == std::string_view::npos) return fail("type needs text");
            s.text = std::string(raw.substr(at + 1));
            if (s.text.empty()) return fail("type needs text");
            s.kind = ScriptStep::Kind::Type;
        } else if (verb == "DEACTIVATE") {
            if (w.size() != 1) return fail("deactivate takes nothing");
            s.kind = ScriptStep::Kind::Deactivate;
        } else if (verb == "SYSCOMMAND") {
            auto* c = w.size() == 2 ? lookUp(keys::kSysCommands, upper(w[1])) : nullptr;
            if (!c) return fail("unknown system command");
            s.syscmd = c->value;
            s.kind = ScriptStep::Kind::SysCommand;
        } else if (verb == "SNAP") {
            if (w.size() != 2) return fail("snap needs a file");
            s.text = std::string(w[1]);
            s.kind = ScriptStep::Kind::Snap;
        } else if (verb == "DUMP") {
            if (w.size() != 1) return fail("dump takes nothing");
            s.kind = ScriptStep::Kind::Dump;
        } else if (verb == "END") {
            if (w.size() != 1) return fail("end takes nothing");
            s.kind = ScriptStep::Kind::End;
        } else {
            return fail("unknown step");
        }
        steps.push_back(std::move(s));
        if (nl == text.size()) break;
    }
    return steps;
}

}  // namespace qms::host
