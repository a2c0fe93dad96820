// SPDX-License-Identifier: GPL-3.0-or-later
// The Japanese font of the Windows layer, over the host's glyph rasteriser.
//
// Like the Windows 3.1 Japanese fonts it stands in for, a Font is fixed
// pitch in character cells: every single-byte character of code page 932
// (ASCII and half-width katakana) takes one half-width cell, every
// double-byte character one full-width cell. The cell widths are the face's
// own advances at the cell height: 8 and 16 for the 16-pixel system font,
// 7 and 13 for the 13-pixel dialog font (as the font the dialog templates
// were laid out for). Texts are measured and drawn as CP932 bytes;
// only copies are converted for the renderer. Glyphs are rendered without
// anti-aliasing (crisp, deterministic pixels) and cached per Font.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/expected.h"
#include "win/gdi/canvas.h"
#include "win/gdi/label.h"

namespace qms::host {
class Face;
}

namespace qms::win::gdi {

class Font {
public:
    // The system font: a 16-pixel cell, 8 pixels per half-width character.
    static constexpr int kSystemHeight = 16;
    // The cell height of a font of `points` at the display's 96 dots per inch.
    static int heightForPoints(int points);

    // Opens the Japanese font with `height`-pixel cells: IPA Gothic as found
    // through fontconfig, else any Japanese font fontconfig offers. Fails
    // with a readable reason when none opens.
    static Expected<std::shared_ptr<Font>, std::string> open(int height);

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    int height() const { return height_; }           // cell height
    int ascent() const { return ascent_; }           // baseline, from the cell top
    int charWidth() const { return halfWidth_; }     // half-width cell (average width)
    int maxCharWidth() const { return fullWidth_; }  // full-width cell
    // The cell of a character of `bytes` bytes: full width for a double-byte one.
    int cellWidth(size_t bytes) const { return bytes == 2 ? fullWidth_ : halfWidth_; }
    // Dialog base units from this font: a dialog unit is baseX/4 by baseY/8 pixels.
    Size baseUnits() const { return {halfWidth_, height_}; }
    const std::string& file() const { return file_; }

    // Extent of a CP932 text on one line (cy is the cell height, also for "").
    Size measure(std::string_view text) const;
    // Draws `text` with its cell top-left at (x, y) in `color`; with a
    // background, the whole cell rectangle is filled first. Returns the width.
    int draw(const Canvas& canvas, int x, int y, std::string_view text, uint32_t color,
             std::optional<uint32_t> background = std::nullopt) const;

    // A label with '&' marks, measured and drawn as it shows.
    Size measureLabel(std::string_view label) const;
    int drawLabel(const Canvas& canvas, int x, int y, std::string_view label, uint32_t color,
                  std::optional<uint32_t> background = std::nullopt) const;

    // Lines of `text` broken to fit `width` pixels: at "\n" (a "\r" before it
    // is dropped), at spaces, and between any two characters where one is
    // Japanese (not before closing or after opening punctuation). A word
    // wider than the line is broken between characters. Never splits a
    // double-byte character.
    std::vector<std::string_view> wrap(std::string_view text, int width) const;
    // Height of `text` wrapped to `width` (lines times the cell height) and
    // the width of its widest line.
    Size measureWrapped(std::string_view text, int width, bool mnemonics = false) const;
    // Draws `text` wrapped to `box` (left-aligned, top down, clipped to the
    // box); with `mnemonics`, '&' marks as in drawLabel. Returns the height used.
    int drawWrapped(const Canvas& canvas, const Rect& box, std::string_view text, uint32_t color,
                    bool mnemonics = false) const;

    // Pixel offset of byte `index` of `text` from the text's left edge
    // (where a caret before that byte stands).
    int offsetOf(std::string_view text, size_t index) const;

private:
    struct Glyph {
        int width = 0;              // cell width
        std::vector<uint8_t> mask;  // width * height, 1 where the glyph is inked
    };
    Font(std::unique_ptr<host::Face> face, std::string file, int height);
    const Glyph& glyph(uint16_t code) const;
    int drawLine(const Canvas& canvas, int x, int y, std::string_view text, size_t underline, uint32_t color) const;

    std::unique_ptr<host::Face> face_;
    std::string file_;
    int height_;
    int halfWidth_;
    int fullWidth_;
    int ascent_;
    int glyphTop_;  // cell row of the renderer's top line
    mutable std::unordered_map<uint16_t, Glyph> glyphs_;
};

}  // namespace qms::win::gdi
