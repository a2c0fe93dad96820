// SPDX-License-Identifier: GPL-3.0-or-later
// The parser and editor of profile texts; see profile_text.h for the rules.
#include "win/kernel/profile_text.h"

#include "win/kernel/cp932.h"

namespace qms::win::kernel {

namespace {

std::string fold(std::string_view s) { return cp932::upperCopy(s); }

// The first "]" that is not the trail byte of a double-byte character.
size_t findCloseBracket(std::string_view s, size_t from) {
    for (size_t i = from; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (cp932::isLeadByte(c)) {
            ++i;
            continue;
        }
        if (c == ']') return i;
    }
    return std::string_view::npos;
}

// True when the last byte is the lead byte of a character without its trail
// byte: "[name]" would then read the "]" as that trail byte.
bool endsInLeadByte(std::string_view s) {
    bool trail = false;
    for (unsigned char c : s) trail = !trail && cp932::isLeadByte(c);
    return trail;
}

bool hasLineBreak(std::string_view s) {
    return s.find('\n') != std::string_view::npos || s.find('\r') != std::string_view::npos;
}

}  // namespace

bool hasUtf8Bom(std::string_view bytes) { return bytes.substr(0, 3) == "\xEF\xBB\xBF"; }

bool isProfileBlank(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == 0x1A;
}

std::string_view trimProfileBlanks(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && isProfileBlank(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && isProfileBlank(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

std::string_view stripProfileQuotes(std::string_view s) {
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
        return s.substr(1, s.size() - 2);
    return s;
}

ProfileText::ProfileText(std::string bytes) : bytes_(std::move(bytes)) {
    const std::string_view all(bytes_);
    const size_t n = all.size();
    size_t pos = 0;
    while (pos < n) {
        Line l;
        l.begin = pos;
        size_t e = pos;
        while (e < n && all[e] != '\n' && all[e] != '\r') ++e;
        l.end = e;
        l.next = e;
        if (e < n) l.next = (all[e] == '\r' && e + 1 < n && all[e + 1] == '\n') ? e + 2 : e + 1;
        pos = l.next;

        std::string_view content = all.substr(l.begin, l.end - l.begin);
        std::string_view t = trimProfileBlanks(content);
        size_t tOff = l.begin + size_t(t.data() - content.data());
        const size_t index = lines_.size();
        if (t.empty()) {
            l.kind = Kind::Blank;
        } else if (t[0] == ';') {
            l.kind = Kind::Comment;
        } else {
            size_t close = t[0] == '[' ? findCloseBracket(t, 1) : std::string_view::npos;
            if (close != std::string_view::npos) {
                std::string_view name = trimProfileBlanks(t.substr(1, close - 1));
                l.kind = Kind::Section;
                l.nameBegin = size_t(name.data() - all.data());
                l.nameEnd = l.nameBegin + name.size();
                if (!sections_.empty()) sections_.back().endLine = index;
                Section s;
                s.header = index;
                sections_.push_back(std::move(s));
                firstSection_.emplace(fold(name), sections_.size() - 1);
            } else if (size_t eq = t.find('='); eq != std::string_view::npos) {
                std::string_view name = trimProfileBlanks(t.substr(0, eq));
                std::string_view value = trimProfileBlanks(t.substr(eq + 1));
                l.kind = Kind::Key;
                l.nameBegin = name.empty() ? tOff : size_t(name.data() - all.data());
                l.nameEnd = l.nameBegin + name.size();
                l.valueBegin = value.empty() ? tOff + eq + 1 : size_t(value.data() - all.data());
                l.valueEnd = l.valueBegin + value.size();
                if (!sections_.empty()) {
                    Section& s = sections_.back();
                    s.lastKey = index;
                    if (!name.empty()) s.keys.emplace(fold(name), index);
                }
            } else {
                l.kind = Kind::Other;
            }
        }
        lines_.push_back(l);
    }
    if (!sections_.empty()) sections_.back().endLine = lines_.size();
}

std::string_view ProfileText::name(const Line& l) const {
    return std::string_view(bytes_).substr(l.nameBegin, l.nameEnd - l.nameBegin);
}

std::string_view ProfileText::value(const Line& l) const {
    return std::string_view(bytes_).substr(l.valueBegin, l.valueEnd - l.valueBegin);
}

const ProfileText::Section* ProfileText::findSection(std::string_view section) const {
    section = trimProfileBlanks(section);
    if (section.empty()) return nullptr;
    auto it = firstSection_.find(fold(section));
    return it == firstSection_.end() ? nullptr : &sections_[it->second];
}

std::optional<size_t> ProfileText::findLine(std::string_view section, std::string_view key) const {
    const Section* s = findSection(section);
    key = trimProfileBlanks(key);
    if (!s || key.empty()) return std::nullopt;
    auto it = s->keys.find(fold(key));
    if (it == s->keys.end()) return std::nullopt;
    return it->second;
}

std::optional<std::string_view> ProfileText::find(std::string_view section, std::string_view key) const {
    auto line = findLine(section, key);
    if (!line) return std::nullopt;
    return value(lines_[*line]);
}

std::vector<std::string_view> ProfileText::sectionNames() const {
    std::vector<std::string_view> names;
    for (size_t i = 0; i < sections_.size(); ++i) {
        std::string_view n = name(lines_[sections_[i].header]);
        if (n.empty()) continue;
        auto first = firstSection_.find(fold(n));
        if (first != firstSection_.end() && first->second == i) names.push_back(n);
    }
    return names;
}

std::optional<std::vector<std::string_view>> ProfileText::keyNames(std::string_view section) const {
    const Section* s = findSection(section);
    if (!s) return std::nullopt;
    std::vector<std::string_view> names;
    for (size_t i = s->header + 1; i < s->endLine; ++i) {
        const Line& l = lines_[i];
        if (l.kind != Kind::Key || l.nameEnd == l.nameBegin) continue;
        auto first = s->keys.find(fold(name(l)));
        if (first != s->keys.end() && first->second == i) names.push_back(name(l));
    }
    return names;
}

std::string_view ProfileText::lineBreakAfter(size_t lineIndex) const {
    const Line& l = lines_[lineIndex];
    return std::string_view(bytes_).substr(l.end, l.next - l.end);
}

std::string_view ProfileText::fileLineBreak() const {
    for (size_t i = 0; i < lines_.size(); ++i) {
        std::string_view b = lineBreakAfter(i);
        if (!b.empty()) return b;
    }
    return "\r\n";
}

std::optional<std::string> ProfileText::withValue(std::string_view section, std::string_view key,
                                                  std::string_view value) const {
    section = trimProfileBlanks(section);
    key = trimProfileBlanks(key);
    const Section* s = findSection(section);
    std::string out;
    if (!s) {
        std::string_view br = fileLineBreak();
        out.reserve(bytes_.size() + section.size() + key.size() + value.size() + 8);
        out = bytes_;
        if (!out.empty() && out.back() != '\n' && out.back() != '\r') out += br;
        out += '[';
        out += section;
        out += ']';
        out += br;
        out += key;
        out += '=';
        out += value;
        out += br;
        return out;
    }
    auto it = s->keys.find(fold(key));
    if (it != s->keys.end()) {
        const Line& l = lines_[it->second];
        if (this->value(l) == value) return std::nullopt;
        out.reserve(bytes_.size() + value.size() + 4);
        out.append(bytes_, 0, l.begin);
        out += name(l);
        out += '=';
        out += value;
        out.append(bytes_, l.end, std::string::npos);
        return out;
    }
    size_t after = s->lastKey != SIZE_MAX ? s->lastKey : s->header;
    const Line& l = lines_[after];
    std::string_view br = lineBreakAfter(after);
    out.reserve(bytes_.size() + key.size() + value.size() + 4);
    out.append(bytes_, 0, l.next);
    if (br.empty()) {
        br = fileLineBreak();
        out += br;
    }
    out += key;
    out += '=';
    out += value;
    out += br;
    out.append(bytes_, l.next, std::string::npos);
    return out;
}

std::optional<std::string> ProfileText::withoutKey(std::string_view section, std::string_view key) const {
    auto line = findLine(section, key);
    if (!line) return std::nullopt;
    const Line& l = lines_[*line];
    std::string out;
    out.reserve(bytes_.size());
    out.append(bytes_, 0, l.begin);
    out.append(bytes_, l.next, std::string::npos);
    return out;
}

std::optional<std::string> ProfileText::withoutSection(std::string_view section) const {
    const Section* s = findSection(section);
    if (!s) return std::nullopt;
    size_t from = lines_[s->header].begin;
    size_t to = s->endLine < lines_.size() ? lines_[s->endLine].begin : bytes_.size();
    std::string out;
    out.reserve(bytes_.size());
    out.append(bytes_, 0, from);
    out.append(bytes_, to, std::string::npos);
    return out;
}

Expected<void, const char*> checkProfileTexts(std::string_view section, const char* key, const char* value) {
    std::string_view s = trimProfileBlanks(section);
    if (s.empty()) return Unexpected("empty section name");
    if (hasLineBreak(s)) return Unexpected("line break in the section name");
    if (findCloseBracket(s, 0) != std::string_view::npos) return Unexpected("\"]\" in the section name");
    if (endsInLeadByte(s)) return Unexpected("section name ends in half a double-byte character");
    if (key) {
        std::string_view k = trimProfileBlanks(key);
        if (k.empty()) return Unexpected("empty key name");
        if (hasLineBreak(k)) return Unexpected("line break in the key name");
        if (k.find('=') != std::string_view::npos) return Unexpected("\"=\" in the key name");
        if (k[0] == '[' || k[0] == ';') return Unexpected("key name starts with \"[\" or \";\"");
    }
    if (value && hasLineBreak(value)) return Unexpected("line break in the value");
    return {};
}

}  // namespace qms::win::kernel
