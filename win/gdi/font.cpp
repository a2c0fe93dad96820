// SPDX-License-Identifier: GPL-3.0-or-later
// The font's cells and its glyphs: the host's rasteriser opened, asked for
// each glyph once, and the glyphs drawn from the cache.
#include "win/gdi/font.h"

#include <algorithm>

#include "host/ttf/face.h"
#include "win/gdi/characters.h"
#include "win/gdi/font_lookup.h"
#include "win/kernel/cp932.h"
#include "win/utf8.h"

namespace qms::win::gdi {

namespace {

// The first code point of a UTF-8 text, 0 when there is none.
uint32_t firstCodePoint(std::string_view u) { return u.empty() ? 0 : utf8CodePointAt(u, 0).value_or(0); }

}  // namespace

// Adding 36, half of the divisor, rounds to the nearest pixel: 10 points give 996 / 72 = 13, and
// 11 points give 1092 / 72 = 15.
int Font::heightForPoints(int points) { return (points * 96 + 36) / 72; }

Expected<std::shared_ptr<Font>, std::string> Font::open(int height) {
    if (height < 6 || height > 200) return Unexpected("no font can have a " + std::to_string(height) + "-pixel cell");
    const auto file = findJapaneseFont();
    if (!file) return Unexpected(file.error());
    // The renderer's line height must fit the cell; IPA Gothic fits at
    // exactly the cell height, other faces may need a smaller size.
    auto face = host::Face::open(*file, height);
    if (!face) return Unexpected(std::move(face).error());
    return std::shared_ptr<Font>(new Font(std::move(*face), *file, height));
}

// The order of the assignments matters: the full width builds on the half width, and the ascent on
// the glyph top.
Font::Font(std::unique_ptr<host::Face> face, std::string file, int height)
    : face_(std::move(face)), file_(std::move(file)), height_(height) {
    // The cells are the hinted advances of a Latin letter and a kana; a face
    // without them gets the usual 1:2 cells.
    const auto advance = [&](uint32_t cp, int fallback) {
        // A missing or non-positive advance takes the fallback, and a very wide one is held to
        // twice the cell height.
        const std::optional<int> adv = face_->advance(cp);
        if (!adv || *adv <= 0) return fallback;
        return std::min(*adv, 2 * height_);
    };
    // Without usable advances, a 13-pixel cell gets a half width of (13 + 1) / 2 = 7 and a full
    // width of 14.
    halfWidth_ = advance('A', (height_ + 1) / 2);
    fullWidth_ = std::max(halfWidth_, advance(0x3042, 2 * halfWidth_));
    // Centres the face's lines in the cell: a line height of 14 in a 16-pixel cell starts at row
    // 1. A face taller than the cell starts at row 0.
    glyphTop_ = std::max(0, (height_ - face_->lineHeight()) / 2);
    ascent_ = std::min(height_ - 1, glyphTop_ + face_->ascent());
}

// Defined here, where host::Face is a complete type, because the header merely declares it and
// unique_ptr needs the full type to delete it.
Font::~Font() = default;

// Blank glyphs are cached as well, so no code is converted twice. References stay valid while the
// cache grows, since unordered_map does not move its elements on a rehash.
const Font::Glyph& Font::glyph(uint16_t code) const {
    if (auto it = glyphs_.find(code); it != glyphs_.end()) return it->second;
    Glyph g;
    // A double-byte code has its lead byte on top and so exceeds 0xFF. The width thus agrees with
    // cellWidth, which drawLine relies on when it indexes the mask.
    g.width = code > 0xFF ? maxCharWidth() : charWidth();
    g.mask.assign(size_t(g.width) * size_t(height_), 0);
    // Control characters and unconvertible bytes show as blank cells.
    if (code > ' ' && code != 0x7F) {
        const char bytes[2] = {char(code >> 8), char(code & 0xFF)};
        const std::string_view cp932 = code > 0xFF ? std::string_view(bytes, 2) : std::string_view(bytes + 1, 1);
        const uint32_t cp = firstCodePoint(cp932::toUtf8(cp932));
        if (cp != 0 && cp != 0xFFFD) {
            const host::Face::Bitmap ink = face_->render(cp);
            // Narrow ink is centred, so 12 pixels in a 16-pixel cell start at column 2; ink wider
            // than the cell starts at column 0 and loses its right side.
            const int dx = std::max(0, (g.width - ink.width) / 2);
            for (int r = 0; r < ink.height; ++r) {
                const int y = glyphTop_ + r;
                if (y < 0 || y >= height_) continue;
                for (int c = 0; c < ink.width && dx + c < g.width; ++c)
                    if (ink.ink[size_t(r) * size_t(ink.width) + size_t(c)])
                        g.mask[size_t(y) * size_t(g.width) + size_t(dx + c)] = 1;
            }
        }
    }
    return glyphs_.emplace(code, std::move(g)).first->second;
}

Size Font::measure(std::string_view text) const { return {offsetOf(text, text.size()), height_}; }

// Walks whole characters, so an index on a trail byte counts the full double-byte cell, and an
// index past the end gives the width of the whole text.
int Font::offsetOf(std::string_view text, size_t index) const {
    int x = 0;
    for (size_t i = 0; i < text.size() && i < index;) {
        const size_t len = charLength(text, i);
        x += cellWidth(len);
        i += len;
    }
    return x;
}

// The underline is the byte index where the marked character starts; npos matches no character and
// draws none.
int Font::drawLine(const Canvas& canvas, int x, int y, std::string_view text, size_t underline,
                   uint32_t color) const {
    const Rect& clip = canvas.clip();
    host::Framebuffer& fb = canvas.framebuffer();
    const int x0 = x;
    for (size_t i = 0; i < text.size();) {
        const size_t len = charLength(text, i);
        const int cw = cellWidth(len);
        const Rect cell{x, y, x + cw, y + height_};
        const Rect visible = cell.intersect(clip);
        // A cell outside the clip is never rasterised, but x still advances so that later
        // characters keep their places.
        if (!visible.empty()) {
            const Glyph& g = glyph(charCode(text, i, len));
            for (int py = visible.top; py < visible.bottom; ++py) {
                // Mask rows count from the cell's top, not the clip's, so a partly hidden glyph
                // shows its proper part.
                const uint8_t* m = g.mask.data() + size_t(py - y) * size_t(g.width);
                uint32_t* dst = fb.row(py);
                for (int px = visible.left; px < visible.right; ++px)
                    if (m[px - x]) dst[px] = color;
            }
            // The line goes one row below the baseline, or on the cell's last row when the
            // baseline leaves no room.
            if (i == underline) canvas.hline(x, x + cw, y + std::min(ascent_ + 1, height_ - 1), color);
        }
        x += cw;
        i += len;
    }
    return x - x0;
}

int Font::draw(const Canvas& canvas, int x, int y, std::string_view text, uint32_t color,
               std::optional<uint32_t> background) const {
    // The background must come first, because drawLine writes just the inked pixels and leaves the
    // others as they were.
    if (background) canvas.fill({x, y, x + measure(text).cx, y + height_}, *background);
    return drawLine(canvas, x, y, text, Label::npos, color);
}

}  // namespace qms::win::gdi
