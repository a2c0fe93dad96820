// SPDX-License-Identifier: GPL-3.0-or-later
// A help topic as the help window shows it, read from a topic file.
//
// A topic file is a small HTML page in UTF-8 (it still opens in a browser),
// of which only this subset is read:
//   <title>          the help file's title, shown in the window's caption
//   <h1>             the topic's title, shown above the scrolling text
//   <p> <li>         a paragraph
//   <dt> / <dd>      a term (drawn bold) and its definition (indented)
//   <br>             a line break inside any of these
// Text outside these elements is not shown; other tags are passed over
// (inline ones such as <b> or <a> keep their text), <script> and <style>
// are skipped whole. Runs of white space are one space; the entities
// &amp; &lt; &gt; &quot; &apos; &nbsp; and &#N; / &#xN; are decoded.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qms::win::help {

struct Paragraph {
    enum class Kind { Text, Term, Definition };
    Kind kind = Kind::Text;
    std::string text;  // CP932; "\n" where <br> stood
};

struct Topic {
    std::string caption;  // CP932, from <title>; may be empty
    std::string title;    // CP932, from the first <h1>; may be empty
    std::vector<Paragraph> paragraphs;
};

Topic parseTopic(std::string_view html);

// The longest entity read, '&' and ';' included ("&#x10FFFF;" is 10 bytes).
constexpr size_t kEntityLimit = 11;
// Decodes the entity that `at` starts with ('&'), appending its text (UTF-8)
// to `out`; returns the bytes it took, 0 when it is none of the above (the
// '&' then stands as it is). Reads no byte of `at` past kEntityLimit.
size_t decodeEntity(std::string_view at, std::string& out);

}  // namespace qms::win::help
