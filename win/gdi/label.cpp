// SPDX-License-Identifier: GPL-3.0-or-later
// Labels: '&' marks resolved, the mnemonic found, and labels measured and
// drawn with the marked character underlined.
#include "win/gdi/label.h"

#include "win/gdi/characters.h"
#include "win/gdi/font.h"

namespace qms::win::gdi {

Label parseLabel(std::string_view s) {
    Label label;
    label.text.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        if (s[i] == '&') {
            if (i + 1 < s.size() && s[i + 1] == '&') {
                label.text += '&';
                i += 2;
            } else {
                // A mark at the very end has nothing to underline and is dropped. The offset is
                // taken before the next character is appended, so "A&B" gives the text "AB" with
                // underline 1.
                if (i + 1 < s.size() && label.underline == Label::npos) label.underline = label.text.size();
                ++i;
            }
            continue;
        }
        // Both bytes of a double-byte character go over together, so underline falls on a
        // character's first byte.
        const size_t len = charLength(s, i);
        label.text.append(s.substr(i, len));
        i += len;
    }
    return label;
}

uint8_t mnemonicOf(std::string_view s) {
    const Label label = parseLabel(s);
    if (label.underline == Label::npos) return 0;
    const auto c = static_cast<unsigned char>(label.text[label.underline]);
    // One byte cannot hold a double-byte character, and its lead byte alone would be a false key.
    if (charLength(label.text, label.underline) == 2) return 0;
    return cp932::upperAscii(c);
}

Size Font::measureLabel(std::string_view label) const { return measure(parseLabel(label).text); }

int Font::drawLabel(const Canvas& canvas, int x, int y, std::string_view s, uint32_t color,
                    std::optional<uint32_t> background) const {
    const Label label = parseLabel(s);
    // Filled before the text, and only as wide as the resolved text without its '&' marks.
    if (background) canvas.fill({x, y, x + measure(label.text).cx, y + height_}, *background);
    return drawLine(canvas, x, y, label.text, label.underline, color);
}

}  // namespace qms::win::gdi
