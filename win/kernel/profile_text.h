// SPDX-License-Identifier: GPL-3.0-or-later
// The text of a profile file (control.ini, the catalogue, drives.ini) as
// Windows 3.1 reads and edits it, byte for byte.
//
// Reading: a line is a section line ("[name]", text after the first "]"
// ignored), a key line ("name=value"), a comment (first non-blank byte ";"),
// blank, or other (no "="; never a key). Names and values are trimmed of
// blanks, tabs, CR, VT, FF and ^Z; names match without regard to ASCII letter
// case, DBCS-aware (a trail byte is never folded, so 0x83 0x41 and 0x83 0x61
// stay distinct, and 0x5C inside a double-byte character is just part of the
// name). The first of duplicate sections wins, and in it the first of
// duplicate keys; later duplicates are unreachable, as are keys before the
// first section. One outer pair of matching quotes (" or ') is removed from a
// value when it is read.
//
// Editing changes only the lines it must: a replaced value rewrites that one
// line as "name=value" (the name as the file spells it, the line break kept);
// a new key goes after the last key of its section; a new section goes at the
// end of the file; a new file is "[section]\r\nkey=value\r\n". New lines use
// the line break of the line they follow, else the file's first line break,
// else CR LF.
//
// A file that starts with a UTF-8 byte-order mark is read as Windows reads
// it: the mark belongs to the first line, which is then no section line.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/expected.h"

namespace qms::win::kernel {

// Blanks that are trimmed around names and values.
bool isProfileBlank(unsigned char c);
std::string_view trimProfileBlanks(std::string_view s);
// One outer pair of matching quotes removed (a value of one quote is kept).
std::string_view stripProfileQuotes(std::string_view s);

class ProfileText {
public:
    enum class Kind : uint8_t { Blank, Comment, Section, Key, Other };
    struct Line {
        size_t begin = 0;  // first byte of the line
        size_t end = 0;    // end of its content, before the line break
        size_t next = 0;   // first byte of the next line
        Kind kind = Kind::Blank;
        size_t nameBegin = 0, nameEnd = 0;    // section or key name, trimmed
        size_t valueBegin = 0, valueEnd = 0;  // key value, trimmed, quotes kept
    };

    explicit ProfileText(std::string bytes);

    const std::string& bytes() const { return bytes_; }
    const std::vector<Line>& lines() const { return lines_; }
    std::string_view name(const Line& l) const;
    std::string_view value(const Line& l) const;

    // The value of `key` in `section` as it stands in the file (trimmed,
    // quotes kept), or nullopt. Names are trimmed first; an empty name
    // matches nothing.
    std::optional<std::string_view> find(std::string_view section, std::string_view key) const;
    // The line index of that key, or nullopt.
    std::optional<size_t> findLine(std::string_view section, std::string_view key) const;
    // Names of the sections in file order (empty names and later duplicates
    // left out).
    std::vector<std::string_view> sectionNames() const;
    // Names of the keys of the first section called `section`, in file order
    // (empty names and later duplicates left out); nullopt without the section.
    std::optional<std::vector<std::string_view>> keyNames(std::string_view section) const;

    // Edits: the file's new bytes, or nullopt when nothing would change.
    // The caller has checked the texts (see checkProfileTexts).
    std::optional<std::string> withValue(std::string_view section, std::string_view key,
                                         std::string_view value) const;
    std::optional<std::string> withoutKey(std::string_view section, std::string_view key) const;
    std::optional<std::string> withoutSection(std::string_view section) const;

private:
    struct Section {
        size_t header = 0;                             // line index of "[name]"
        size_t endLine = 0;                            // line index after the section's last line
        size_t lastKey = SIZE_MAX;                     // line index of its last key line
        std::unordered_map<std::string, size_t> keys;  // folded name -> first key line
    };
    const Section* findSection(std::string_view section) const;
    std::string_view lineBreakAfter(size_t lineIndex) const;
    std::string_view fileLineBreak() const;

    std::string bytes_;
    std::vector<Line> lines_;
    std::vector<Section> sections_;
    std::unordered_map<std::string, size_t> firstSection_;  // folded name -> index
};

// Whether section, key and value can be stored so that they read back (no
// line breaks; a section without "]"; a key without "=" that does not start
// with "[" or ";"; names not empty), else why a write refuses them.
Expected<void, const char*> checkProfileTexts(std::string_view section, const char* key, const char* value);

// True when the bytes start with a UTF-8 byte-order mark.
bool hasUtf8Bom(std::string_view bytes);

}  // namespace qms::win::kernel
