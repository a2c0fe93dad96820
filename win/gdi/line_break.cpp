// SPDX-License-Identifier: GPL-3.0-or-later
// Line breaking: texts wrapped to a width, measured and drawn line by line.
#include <algorithm>

#include "win/gdi/characters.h"
#include "win/gdi/font.h"

namespace qms::win::gdi {

namespace {

// Codes above 0xFF are double-byte characters and 0xA1 to 0xDF half-width kana; a line may break
// beside either without a space.
bool isJapanese(uint16_t code) { return code > 0xFF || (code >= 0xA1 && code <= 0xDF); }

// Characters that never start a line (closing punctuation, small kana,
// prolonged sound marks) and that never end one (opening brackets).
bool noLineStart(uint16_t c) {
    static constexpr uint16_t table[] = {
        ')',    ']',    '}',    '.',    ',',    '!',    '?',    ':',    ';',    0xA1,   0xA3,   0xA4,   0xA5,
        0xA7,   0xA8,   0xA9,   0xAA,   0xAB,   0xAC,   0xAD,   0xAE,   0xAF,   0xB0,   0xDE,   0xDF,   0x8141,
        0x8142, 0x8143, 0x8144, 0x8145, 0x8146, 0x8147, 0x8148, 0x8149, 0x814A, 0x814B, 0x8152, 0x8153, 0x8154,
        0x8155, 0x8158, 0x815B, 0x8166, 0x8168, 0x816A, 0x816C, 0x816E, 0x8170, 0x8172, 0x8174, 0x8176, 0x8178,
        0x817A, 0x829F, 0x82A1, 0x82A3, 0x82A5, 0x82A7, 0x82C1, 0x82E1, 0x82E3, 0x82E5, 0x82EC, 0x8340, 0x8342,
        0x8344, 0x8346, 0x8348, 0x8362, 0x8383, 0x8385, 0x8387, 0x838E, 0x8395, 0x8396,
    };
    return std::find(std::begin(table), std::end(table), c) != std::end(table);
}

bool noLineEnd(uint16_t c) {
    static constexpr uint16_t table[] = {'(',    '[',    '{',    0xA2,   0x8165, 0x8167, 0x8169, 0x816B,
                                         0x816D, 0x816F, 0x8171, 0x8173, 0x8175, 0x8177, 0x8179};
    return std::find(std::begin(table), std::end(table), c) != std::end(table);
}

// Fills a line as far as it goes, remembering the last place to break, and goes back to it once a
// character no longer fits. The loop runs at least once, so an empty paragraph yields one empty
// line and keeps its height.
void wrapParagraph(const Font& font, std::string_view para, int width, std::vector<std::string_view>& lines) {
    const size_t n = para.size();
    size_t start = 0;
    do {
        size_t i = start;
        int w = 0;
        size_t brk = std::string_view::npos;  // line content ends here at the last opportunity
        size_t resume = 0;                    // and the next line starts here
        uint16_t prev = 0;
        bool overflow = false;
        while (i < n) {
            const size_t len = charLength(para, i);
            const uint16_t code = charCode(para, i, len);
            // The space itself belongs to neither line: content ends before it and the next line
            // starts after it.
            if (code == ' ') {
                brk = i;
                resume = i + 1;
            } else if (i > start && (isJapanese(prev) || isJapanese(code)) && prev != ' ' && !noLineStart(code) &&
                       !noLineEnd(prev)) {
                // A break without a space: one of the two characters is Japanese and neither table
                // forbids it. This runs before the width test, so the character that does not fit
                // can itself open the next line.
                brk = i;
                resume = i;
            }
            const int cw = font.cellWidth(len);
            // The first character is taken even when it is wider than the line, so each pass moves
            // forward and the loop ends.
            if (w + cw > width && i > start) {
                overflow = true;
                break;
            }
            w += cw;
            prev = code;
            i += len;
        }
        if (!overflow) {
            lines.push_back(para.substr(start));
            return;
        }
        // A break at the start, as from a leading space, would give an empty line, so it counts as
        // none.
        if (brk == std::string_view::npos || brk <= start) {
            brk = i;  // no place to break: split the word
            resume = i;
        }
        // With several spaces at the break, those before it are cut from this line and those after
        // it skipped for the next.
        size_t end = brk;
        while (end > start && para[end - 1] == ' ') --end;
        lines.push_back(para.substr(start, end - start));
        start = resume;
        while (start < n && para[start] == ' ') ++start;
    } while (start < n);
}

}  // namespace

// The lines are views into text, which must outlive them. "a\r\nb\n" gives "a", "b" and an empty
// last line.
std::vector<std::string_view> Font::wrap(std::string_view text, int width) const {
    std::vector<std::string_view> lines;
    for (size_t p = 0;;) {
        const size_t nl = text.find('\n', p);
        std::string_view para = text.substr(p, nl == std::string_view::npos ? std::string_view::npos : nl - p);
        if (!para.empty() && para.back() == '\r') para.remove_suffix(1);
        wrapParagraph(*this, para, width, lines);
        if (nl == std::string_view::npos) break;
        p = nl + 1;
    }
    return lines;
}

Size Font::measureWrapped(std::string_view text, int width, bool mnemonics) const {
    // Marks are resolved first, so that they take no width and the lines break as in drawWrapped.
    const std::string shown = mnemonics ? parseLabel(text).text : std::string(text);
    const auto lines = wrap(shown, width);
    Size size{0, int(lines.size()) * height_};
    for (std::string_view line : lines) size.cx = std::max(size.cx, measure(line).cx);
    return size;
}

int Font::drawWrapped(const Canvas& canvas, const Rect& box, std::string_view text, uint32_t color,
                      bool mnemonics) const {
    const Label label = mnemonics ? parseLabel(text) : Label{std::string(text)};
    const Canvas inBox = canvas.narrowed(box);
    const auto lines = wrap(label.text, box.width());
    int y = box.top;
    for (std::string_view line : lines) {
        if (y >= box.bottom) break;
        size_t underline = Label::npos;
        if (label.underline != Label::npos) {
            const size_t begin = size_t(line.data() - label.text.data());
            if (label.underline >= begin && label.underline < begin + line.size())
                underline = label.underline - begin;
        }
        drawLine(inBox, box.left, y, line, underline, color);
        y += height_;
    }
    return int(lines.size()) * height_;
}

}  // namespace qms::win::gdi
