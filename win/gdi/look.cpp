// SPDX-License-Identifier: GPL-3.0-or-later
#include "win/gdi/look.h"

#include <algorithm>

#include "win/gdi/characters.h"

namespace qms::win::gdi {

namespace {

constexpr uint32_t inverted(uint32_t c) { return c ^ 0xFFFFFF; }

// A raised 3D face inside `r`: one highlight line at the top and left,
// `shadow` lines at the bottom and right, the face colour between.
void raised(const Canvas& c, const Rect& r, int shadow) {
    c.fill(r, color::ButtonFace);
    // The highlight lines stop short by the shadow's thickness, which leaves the far corners to
    // the shadow.
    c.hline(r.left, r.right - shadow, r.top, color::ButtonHighlight);
    c.vline(r.left, r.top, r.bottom - shadow, color::ButtonHighlight);
    for (int i = 0; i < shadow; ++i) {
        // Each further shadow line starts one pixel later, so the ends of the bevel run
        // diagonally: with shadow 2 the lowest row starts at the left edge and the row above it
        // one pixel in.
        c.hline(r.left + i, r.right, r.bottom - 1 - i, color::ButtonShadow);
        c.vline(r.right - 1 - i, r.top + i, r.bottom, color::ButtonShadow);
    }
}

// A face held down: one shadow line at the top and left, flat elsewhere.
void sunken(const Canvas& c, const Rect& r) {
    c.fill(r, color::ButtonFace);
    c.hline(r.left, r.right, r.top, color::ButtonShadow);
    c.vline(r.left, r.top, r.bottom, color::ButtonShadow);
}

// A one-pixel frame without its four corner pixels.
void roundedFrame(const Canvas& c, const Rect& r, uint32_t color) {
    // A side under 3 pixels has nothing left between its corners, so a plain frame is drawn
    // instead.
    if (r.width() < 3 || r.height() < 3) return c.frame(r, color);
    c.hline(r.left + 1, r.right - 1, r.top, color);
    c.hline(r.left + 1, r.right - 1, r.bottom - 1, color);
    c.vline(r.left, r.top + 1, r.bottom - 1, color);
    c.vline(r.right - 1, r.top + 1, r.bottom - 1, color);
}

// A solid triangle pointing down, centred on (cx, cy), `half` pixels from
// its tip to its base's middle row.
void downTriangle(const Canvas& c, int cx, int cy, int half, uint32_t color) {
    // The rows narrow by one pixel on each side: half 3 gives 7, 5, 3 and 1 pixels, from row cy -
    // 1 down to cy + 2.
    for (int i = 0; i <= half; ++i) c.hline(cx - (half - i), cx + (half - i) + 1, cy - half / 2 + i, color);
}

// A scroll arrow's head centred on (cx, cy), `half` pixels from its tip to
// its base: pointing left (`back`) or right; `turned`, pointing up or down,
// the same pixels mirrored along the diagonal.
void arrowHead(const Canvas& c, int cx, int cy, bool back, bool turned, int half, uint32_t color) {
    const int along = turned ? cy : cx, across = turned ? cx : cy;
    for (int i = 0; i <= half; ++i) {
        // Step 0 is the tip, and each step towards the base adds a pixel on both sides. With half
        // 3 and pointing left, the tip is at cx - 1 and the 7-pixel base at cx + 2.
        const int at = back ? along - half / 2 + i : along + half / 2 - i;
        if (turned)
            c.hline(across - i, across + i + 1, at, color);
        else
            c.vline(at, across - i, across + i + 1, color);
    }
}

Rect inflate(const Rect& r, int dx, int dy) { return r.inset(-dx, -dy); }

// Byte index in the shown text of byte `index` of the real text.
size_t shownIndex(std::string_view text, size_t index, bool password) {
    // Plain text is shown byte for byte, so the index is just held to the text's end.
    if (!password) return std::min(index, text.size());
    size_t chars = 0;
    // A password shows one byte per character, so the characters that start before index are
    // counted. After one double-byte character, index 2 becomes 1.
    for (size_t i = 0; i < text.size() && i < index; i += charLength(text, i)) ++chars;
    return chars;
}

}  // namespace

// ---- Dialog frame ------------------------------------------------------------

Rect dialogClientRect(const Rect& window, bool caption) {
    Rect r = window.inset(kDialogFrame, kDialogFrame);
    if (caption) r.top += kCaptionHeight;
    return r;
}

// The inverse of dialogClientRect: both must add and remove the same frame and caption heights, or
// the client area changes size.
Size dialogWindowSize(Size client, bool caption) {
    return {client.cx + 2 * kDialogFrame, client.cy + 2 * kDialogFrame + (caption ? kCaptionHeight : 0)};
}

Rect captionBarRect(const Rect& window) {
    const Rect in = window.inset(kDialogFrame, kDialogFrame);
    // One row less than kCaptionHeight: the last row holds the line between caption and client
    // area, which drawDialogFrame draws at bar.bottom.
    return {in.left, in.top, in.right, in.top + kCaptionHeight - 1};
}

Rect sysMenuBoxRect(const Rect& window) {
    const Rect bar = captionBarRect(window);
    // As wide as the bar is high, so the box is square.
    return {bar.left, bar.top, bar.left + bar.height(), bar.bottom};
}

void drawDialogFrame(const Canvas& canvas, const Rect& window, const Font& font, std::string_view caption,
                     const FrameLook& look) {
    const Canvas c = canvas.narrowed(window);
    const uint32_t band = look.active ? color::ActiveCaption : color::InactiveCaption;
    c.frame(window, color::WindowFrame);
    // The coloured rings lie between the outer black line at inset 0 and the inner one at
    // kDialogFrame - 1.
    for (int i = 1; i < kDialogFrame - 1; ++i) c.frame(window.inset(i, i), band);
    c.frame(window.inset(kDialogFrame - 1, kDialogFrame - 1), color::WindowFrame);
    if (!look.caption) return;

    const Rect bar = captionBarRect(window);
    c.fill(bar, band);
    c.hline(bar.left, bar.right, bar.bottom, color::WindowFrame);
    Rect textArea = bar;
    if (look.sysMenu) {
        const Rect box = sysMenuBoxRect(window);
        c.fill(box, color::ButtonFace);
        c.vline(box.right - 1, box.top, box.bottom, color::WindowFrame);
        // The bar of the system-menu box, with its shadow below and right.
        const int w = (box.width() - 1) * 2 / 3 | 1, h = 3;
        // The box's last column is its dividing line and is left out of the centring, and w is
        // made odd by the final | 1. A box 19 wide would get a bar of 13, starting 2 pixels in.
        const int x = box.left + (box.width() - 1 - w) / 2, y = box.top + (box.height() - h) / 2;
        c.hline(x + 1, x + w + 1, y + h, color::ButtonShadow);
        c.vline(x + w, y + 1, y + h, color::ButtonShadow);
        c.frame({x, y, x + w, y + h}, color::Black);
        c.hline(x + 1, x + w - 1, y + 1, color::White);
        // The caption is centred in what the system-menu box leaves of the bar, not in the whole
        // bar.
        textArea.left = box.right;
    }
    const Size s = font.measure(caption);
    // A caption wider than its area starts at the left edge and loses its end to the clipping,
    // rather than losing both ends.
    const int tx = textArea.left + std::max(0, (textArea.width() - s.cx) / 2);
    const int ty = bar.top + (bar.height() - s.cy) / 2;
    font.draw(c.narrowed(textArea), tx, ty, caption, look.active ? color::CaptionText : color::InactiveCaptionText);
}

// ---- Buttons -----------------------------------------------------------------

namespace {

// The face of a push button inside its black border(s).
Rect pushButtonFace(const Rect& r, bool isDefault) { return isDefault ? r.inset(2, 2) : r.inset(1, 1); }

}  // namespace

Rect pushButtonFocusRect(const Rect& r, const Font& font, std::string_view label, bool pressed) {
    const Size s = font.measureLabel(label);
    int tx = r.left + (r.width() - s.cx) / 2, ty = r.top + (r.height() - s.cy) / 2;
    // This placement must match that of the label in drawPushButton, including the one-pixel shift
    // while pressed, so that the rectangle stays around the text.
    if (pressed) ++tx, ++ty;
    // Inside the bevel of the thicker default border, so the focus
    // rectangle stays put when the button becomes the default one.
    const Rect face = pushButtonFace(r, true);
    // One pixel is taken off at the top and left for the highlight and two at the bottom and right
    // for the shadow, as raised draws them with shadow 2.
    const Rect inner{face.left + 1, face.top + 1, face.right - 2, face.bottom - 2};
    // A label too long for the button would push the rectangle over the borders, so it is cut to
    // the inside.
    return inflate({tx, ty, tx + s.cx, ty + s.cy}, 2, 1).intersect(inner);
}

void drawPushButton(const Canvas& canvas, const Rect& r, const Font& font, std::string_view label,
                    const ButtonLook& look) {
    if (r.empty()) return;
    const Canvas c = canvas.narrowed(r);
    roundedFrame(c, r, color::WindowFrame);
    // The default button has a second black line inside the first, and its face shrinks by one
    // pixel on each side to make room.
    if (look.isDefault) c.frame(r.inset(1, 1), color::WindowFrame);
    const Rect face = pushButtonFace(r, look.isDefault);
    if (look.pressed)
        sunken(c, face);
    else
        raised(c, face, 2);

    const Size s = font.measureLabel(label);
    int tx = r.left + (r.width() - s.cx) / 2, ty = r.top + (r.height() - s.cy) / 2;
    if (look.pressed) ++tx, ++ty;
    // The narrower canvas keeps a long label off the borders and the outermost line of the bevel.
    font.drawLabel(c.narrowed(face.inset(1, 1)), tx, ty, label, look.disabled ? color::GrayText : color::ButtonText);
    if (look.focused) c.dottedFrame(pushButtonFocusRect(r, font, label, look.pressed), color::Black);
}

Rect checkBoxBoxRect(const Rect& r) {
    // The box stays at the left edge and is centred vertically, whatever the height of the
    // control.
    const int top = r.top + (r.height() - kCheckBoxSize) / 2;
    return {r.left, top, r.left + kCheckBoxSize, top + kCheckBoxSize};
}

void drawCheckBox(const Canvas& canvas, const Rect& r, const Font& font, std::string_view label,
                  const CheckLook& look, uint32_t background) {
    const Canvas c = canvas.narrowed(r);
    c.fill(r, background);
    const Rect box = checkBoxBoxRect(r);
    c.fill(box, color::Window);
    c.frame(box, color::WindowFrame);
    // While the button is held down, the frame is doubled inwards, and the mark, if any, is drawn
    // over it.
    if (look.pressed) c.frame(box.inset(1, 1), color::WindowFrame);
    if (look.checked) {
        // The X from corner to corner of the inside.
        const int n = kCheckBoxSize - 2;
        // Both diagonals are drawn row by row: one starts in the first inner column, the other in
        // the last, box.right - 2.
        for (int i = 0; i < n; ++i) {
            c.pixel(box.left + 1 + i, box.top + 1 + i, color::WindowText);
            c.pixel(box.right - 2 - i, box.top + 1 + i, color::WindowText);
        }
    }
    const Size s = font.measureLabel(label);
    const int tx = box.right + 4, ty = r.top + (r.height() - s.cy) / 2;
    font.drawLabel(c, tx, ty, label, look.disabled ? color::GrayText : color::WindowText);
    // Without a label there is nothing to put the focus rectangle around. With one it is cut to
    // the control, since growing it by a pixel can pass the edge.
    if (look.focused && s.cx > 0)
        c.dottedFrame(inflate({tx, ty, tx + s.cx, ty + s.cy}, 1, 1).intersect(r), color::Black);
}

void drawGroupBox(const Canvas& canvas, const Rect& r, const Font& font, std::string_view label, bool disabled,
                  uint32_t background) {
    const Canvas c = canvas.narrowed(r);
    // The top line runs through the middle of the label's height, so the label sits on the frame.
    const int lineY = r.top + font.height() / 2;
    c.frame({r.left, lineY, r.right, r.bottom}, color::WindowFrame);
    // The background colour passed to drawLabel erases the frame line behind the text, so the
    // label must come after the frame.
    if (!label.empty())
        font.drawLabel(c.narrowed(r.inset(1, 0)), r.left + font.charWidth(), r.top, label,
                       disabled ? color::GrayText : color::WindowText, background);
}

void drawStaticText(const Canvas& canvas, const Rect& r, const Font& font, std::string_view text, bool disabled,
                    uint32_t background, bool mnemonics) {
    canvas.fill(r, background);
    // The text wraps to the width of r, and lines that would start below its bottom are not drawn.
    font.drawWrapped(canvas, r, text, disabled ? color::GrayText : color::WindowText, mnemonics);
}

// ---- Edit field ----------------------------------------------------------------

std::string editShownText(std::string_view text, bool password) {
    if (!password) return std::string(text);
    // One star stands for one character, so a double-byte character also shows as a single star.
    return std::string(shownIndex(text, text.size(), true), '*');
}

Rect editTextRect(const Rect& r, const Font& font) {
    const Rect in = r.inset(1, 1);
    // In a field lower than the font, the text starts at the top of the inside and is cut at the
    // bottom, instead of starting above the frame.
    const int top = in.top + std::max(0, (in.height() - font.height()) / 2);
    return {in.left + 2, top, in.right - 2, std::min(in.bottom, top + font.height())};
}

Rect editCaretRect(const Rect& r, const Font& font, std::string_view text, size_t index, bool password) {
    const Rect t = editTextRect(r, font);
    const std::string shown = editShownText(text, password);
    // The index counts bytes of the real text and is turned into an index of the shown text before
    // measuring, since the two differ for passwords.
    const int x = t.left + font.offsetOf(shown, shownIndex(text, index, password));
    // One pixel wide and as high as the font, even where the text rectangle is cut shorter;
    // drawEdit clips it.
    return {x, t.top, x + 1, t.top + font.height()};
}

size_t editIndexAt(const Rect& r, const Font& font, std::string_view text, int x, bool password) {
    const int rel = x - editTextRect(r, font).left;
    const std::string shown = editShownText(text, password);
    size_t i = 0;
    for (; i < text.size();) {
        const size_t len = charLength(text, i);
        const int a = font.offsetOf(shown, shownIndex(text, i, password));
        const int b = font.offsetOf(shown, shownIndex(text, i + len, password));
        // A click on the left half of a character puts the caret before it, on the right half
        // after it. For a character from 8 to 16 the limit is 12, so 11 goes before and 12 after.
        if (rel < (a + b + 1) / 2) break;
        // Stepping by whole characters keeps the result off the second byte of a double-byte
        // character. A click left of the text gives 0, one beyond its end text.size().
        i += len;
    }
    return i;
}

void drawEdit(const Canvas& canvas, const Rect& r, const Font& font, std::string_view text, const EditLook& look) {
    const Canvas c = canvas.narrowed(r);
    c.frame(r, color::WindowFrame);
    c.fill(r.inset(1, 1), color::Window);
    const Rect t = editTextRect(r, font);
    const Canvas tc = c.narrowed(r.inset(1, 1));
    // The text keeps to its rectangle: no part of a character reaches the margins or the frame.
    const Canvas textCanvas = tc.narrowed({t.left, r.top, t.right, r.bottom});
    const std::string shown = editShownText(text, look.password);
    font.draw(textCanvas, t.left, t.top, shown, look.disabled ? color::GrayText : color::WindowText);

    // The selection may have been made in either direction, so its ends are put in order first.
    const size_t s0 = shownIndex(text, std::min(look.selStart, look.selEnd), look.password);
    const size_t s1 = shownIndex(text, std::max(look.selStart, look.selEnd), look.password);
    // The selected part is drawn a second time over the plain text, at its own offset and with the
    // highlight behind it. A disabled field shows no selection.
    if (s1 > s0 && !look.disabled) {
        const std::string_view sel = std::string_view(shown).substr(s0, s1 - s0);
        font.draw(textCanvas, t.left + font.offsetOf(shown, s0), t.top, sel, color::HighlightText, color::Highlight);
    }
    // Drawn on tc rather than on the text's canvas, so a caret just after text that fills its
    // rectangle still shows in the margin.
    if (look.caretVisible) tc.fill(editCaretRect(r, font, text, look.caret, look.password), color::Black);
}

// ---- Combo box -------------------------------------------------------------------

int comboFieldHeight(const Font& font) { return font.height() + 6; }
int comboItemHeight(const Font& font) { return font.height(); }

Rect comboButtonRect(const Rect& field) {
    // In a field narrower than the arrow button, the button takes the whole field and does not
    // reach out to the left of it.
    return {std::max(field.left, field.right - kScrollArrow), field.top, field.right, field.bottom};
}

void drawComboField(const Canvas& canvas, const Rect& field, const Font& font, std::string_view selected,
                    const ComboLook& look) {
    const Canvas c = canvas.narrowed(field);
    c.frame(field, color::WindowFrame);
    const Rect button = comboButtonRect(field);
    c.vline(button.left, button.top, button.bottom, color::WindowFrame);
    const Rect face{button.left + 1, button.top + 1, button.right - 1, button.bottom - 1};
    if (look.buttonPressed)
        sunken(c, face);
    else
        raised(c, face, 2);
    // The arrow with the bar under it.
    const int shift = look.buttonPressed ? 1 : 0;
    const int ax = face.left + (face.width() - 1) / 2 + shift, ay = face.top + face.height() / 2 - 1 + shift;
    const uint32_t ink = look.disabled ? color::GrayText : color::Black;
    downTriangle(c, ax, ay, 3, ink);
    c.hline(ax - 3, ax + 4, ay + 4, ink);

    const Rect area{field.left + 1, field.top + 1, button.left, field.bottom - 1};
    c.fill(area, color::Window);
    const Rect hl = area.inset(1, 1);
    const bool highlighted = look.focused && !look.disabled;
    if (highlighted) c.fill(hl, color::Highlight);
    const int ty = area.top + (area.height() - font.height()) / 2;
    font.draw(c.narrowed(hl), area.left + 2, ty, selected,
              look.disabled ? color::GrayText
              : highlighted ? color::HighlightText
                            : color::WindowText);
}

void drawComboList(const Canvas& canvas, const Rect& list, const Font& font, std::span<const std::string_view> items,
                   int selected, int top) {
    const Canvas c = canvas.narrowed(list);
    c.frame(list, color::WindowFrame);
    const Rect in = list.inset(1, 1);
    c.fill(in, color::Window);
    const Canvas ic = c.narrowed(in);
    const int ih = comboItemHeight(font);
    for (int i = std::max(0, top); i < int(items.size()); ++i) {
        const Rect item{in.left, in.top + (i - top) * ih, in.right, in.top + (i - top + 1) * ih};
        if (item.top >= in.bottom) break;
        const bool sel = i == selected;
        if (sel) ic.fill(item, color::Highlight);
        font.draw(ic, item.left + 2, item.top, items[size_t(i)], sel ? color::HighlightText : color::WindowText);
        if (sel) ic.dottedFrame(item, color::White);
    }
}

int comboListItemAt(const Rect& list, const Font& font, int itemCount, int y, int top) {
    const Rect in = list.inset(1, 1);
    // The frame lines belong to no item. Past this test y - in.top is not negative, so the
    // division below rounds down as intended.
    if (y < in.top || y >= in.bottom) return -1;
    const int i = top + (y - in.top) / comboItemHeight(font);
    // A click on the empty space under the last item also gives -1.
    return i >= 0 && i < itemCount ? i : -1;
}

// ---- Scroll bar -----------------------------------------------------------------

ScrollLayout layoutHScroll(const Rect& r, int min, int max, int pos) {
    ScrollLayout l;
    // In a bar too short for two full arrows, each takes half of the width and little or no trough
    // remains.
    const int aw = std::min(kScrollArrow, r.width() / 2);
    l.leftArrow = {r.left, r.top, r.left + aw, r.bottom};
    l.rightArrow = {r.right - aw, r.top, r.right, r.bottom};
    l.trough = {l.leftArrow.right, r.top, l.rightArrow.left, r.bottom};
    // The thumb's black sides overlap the arrows' inner sides at the ends.
    const int spanLeft = l.leftArrow.right - 1, span = l.rightArrow.left + 1 - spanLeft;
    const int tw = std::min(aw, span);
    // Without a range, a trough or room for more than its two border lines, the thumb stays empty,
    // which the hit test and the drawing take to mean that there is none.
    if (max > min && l.trough.width() > 0 && tw > 2) {
        const int p = std::clamp(pos, min, max);
        // The thumb's travel is span - tw, spread over the range. Were the arrows 16 wide in a bar
        // of 200 starting at 0, the span would start at 15 and the travel be 154, so position 50
        // of 0 to 100 gives 15 + 77 = 92.
        const int x = spanLeft + int(int64_t(span - tw) * (p - min) / (int64_t(max) - min));
        l.thumb = {x, r.top, x + tw, r.bottom};
    }
    return l;
}

ScrollPart hscrollHitTest(const ScrollLayout& l, int x, int y) {
    if (l.leftArrow.contains(x, y)) return ScrollPart::LineLeft;
    if (l.rightArrow.contains(x, y)) return ScrollPart::LineRight;
    if (l.thumb.contains(x, y)) return ScrollPart::Thumb;
    if (l.trough.contains(x, y) && !l.thumb.empty())
        return x < l.thumb.left ? ScrollPart::PageLeft : ScrollPart::PageRight;
    return ScrollPart::None;
}

int hscrollPosForThumb(const ScrollLayout& l, int min, int max, int thumbLeft) {
    const int spanLeft = l.leftArrow.right - 1, span = l.rightArrow.left + 1 - spanLeft;
    // The same span and travel as in layoutHScroll, which this function inverts; a change to one
    // needs the same change in the other.
    const int range = span - l.thumb.width();
    if (l.thumb.empty() || range <= 0 || max <= min) return min;
    // A thumb dragged past an end stays at that end, giving min or max.
    const int64_t t = std::clamp(thumbLeft - spanLeft, 0, range);
    // Half the travel is added to round to the nearest position: with a travel of 154 and a range
    // of 0 to 100, an offset of 77 gives (7700 + 77) / 154 = 50.
    return min + int((t * (int64_t(max) - min) + range / 2) / range);
}

namespace {

// Swaps x and y. Doing it twice gives back the first rectangle, so the same function serves in
// both directions.
Rect transposed(const Rect& r) { return {r.top, r.left, r.bottom, r.right}; }

ScrollLayout transposed(const ScrollLayout& l) {
    return {transposed(l.leftArrow), transposed(l.rightArrow), transposed(l.trough), transposed(l.thumb)};
}

// Both bars: `l` is the layout on the screen, `vertical` says which way it runs.
void drawScroll(const Canvas& canvas, const Rect& r, const ScrollLayout& l, bool vertical, const ScrollLook& look) {
    if (r.empty()) return;
    const Canvas c = canvas.narrowed(r);
    c.fill(l.trough, color::ScrollBar);
    if (!look.disabled && !l.thumb.empty()) {
        // The two page areas reach from an arrow to the thumb. For a vertical bar, the left parts
        // mean up and the right parts down.
        const Rect before = vertical ? Rect{r.left, l.trough.top, r.right, l.thumb.top}
                                     : Rect{l.trough.left, r.top, l.thumb.left, r.bottom};
        const Rect after = vertical ? Rect{r.left, l.thumb.bottom, r.right, l.trough.bottom}
                                    : Rect{l.thumb.right, r.top, l.trough.right, r.bottom};
        if (look.pressed == ScrollPart::PageLeft) c.fill(before, inverted(color::ScrollBar));
        if (look.pressed == ScrollPart::PageRight) c.fill(after, inverted(color::ScrollBar));
    }
    c.frame(r, color::WindowFrame);

    const uint32_t ink = look.disabled ? color::GrayText : color::Black;
    for (const bool first : {true, false}) {
        const Rect a = first ? l.leftArrow : l.rightArrow;
        c.frame(a, color::WindowFrame);
        const Rect face = a.inset(1, 1);
        // A disabled bar shows neither arrow held down, whatever look.pressed says.
        const bool down = !look.disabled && look.pressed == (first ? ScrollPart::LineLeft : ScrollPart::LineRight);
        if (down)
            sunken(c, face);
        else
            raised(c, face, 1);
        // A quarter of the face's shorter side, so a face of 14 pixels gets an arrow of half 3;
        // tiny faces still get at least 1.
        const int half = std::max(1, std::min(face.width(), face.height()) / 4);
        const int shift = down ? 1 : 0;
        arrowHead(c, face.left + (face.width() - 1) / 2 + shift, face.top + (face.height() - 1) / 2 + shift, first,
                  vertical, half, ink);
    }
    // The thumb comes last because its black sides must cover the inner sides of the arrows when
    // it stands at an end.
    if (look.disabled || l.thumb.empty()) return;
    c.frame(l.thumb, color::WindowFrame);
    raised(c, l.thumb.inset(1, 1), 1);
    if (look.thumbInverted) {
        // The pixels are changed directly in the framebuffer, past the canvas's own clipping, so
        // the area is cut to the clip here. Without that, the loop could write outside it.
        const Rect t = l.thumb.inset(1, 1).intersect(c.clip());
        for (int y = t.top; y < t.bottom; ++y)
            for (int x = t.left; x < t.right; ++x) c.framebuffer().row(y)[x] ^= 0xFFFFFF;
    }
}

}  // namespace

void drawHScroll(const Canvas& canvas, const Rect& r, int min, int max, int pos, const ScrollLook& look) {
    drawScroll(canvas, r, layoutHScroll(r, min, max, pos), false, look);
}

ScrollLayout layoutVScroll(const Rect& r, int min, int max, int pos) {
    // The vertical bar is laid out as a horizontal one and turned back, so leftArrow is the upper
    // arrow and rightArrow the lower.
    return transposed(layoutHScroll(transposed(r), min, max, pos));
}

// The layout is turned and the point with it, which is why y is passed first.
ScrollPart vscrollHitTest(const ScrollLayout& l, int x, int y) { return hscrollHitTest(transposed(l), y, x); }

int vscrollPosForThumb(const ScrollLayout& l, int min, int max, int thumbTop) {
    return hscrollPosForThumb(transposed(l), min, max, thumbTop);
}

void drawVScroll(const Canvas& canvas, const Rect& r, int min, int max, int pos, const ScrollLook& look) {
    drawScroll(canvas, r, layoutVScroll(r, min, max, pos), true, look);
}

// ---- Menu ---------------------------------------------------------------------------

namespace {

struct MenuText {
    std::string_view label, accel;
};
MenuText splitMenuText(std::string_view text) {
    // The text splits at the first tab: "Open\tCtrl+O" gives the label "Open" and the accelerator
    // "Ctrl+O". Without a tab the accelerator is empty.
    const size_t tab = text.find('\t');
    if (tab == std::string_view::npos) return {text, {}};
    return {text.substr(0, tab), text.substr(tab + 1)};
}

int menuItemHeight(const Font& font) { return font.height() + 2; }
int menuSeparatorHeight(const Font& font) { return menuItemHeight(font) / 2; }

}  // namespace

MenuLayout layoutMenu(const Font& font, int x, int y, std::span<const MenuItem> items) {
    // The first pass finds the widest label and accelerator, since the width of the rows depends
    // on all of them; the second places the rows.
    int labels = 0, accels = 0, height = 0;
    for (const MenuItem& item : items) {
        if (item.separator) {
            height += menuSeparatorHeight(font);
            continue;
        }
        const MenuText t = splitMenuText(item.text);
        labels = std::max(labels, font.measureLabel(t.label).cx);
        accels = std::max(accels, font.measure(t.accel).cx);
        height += menuItemHeight(font);
    }
    const int margin = 2 * font.charWidth();
    // The 2 is for the frame's two sides. The accelerator column and its gap are added only when
    // some item has one: with characters 8 wide, labels of 80 and accelerators of 40, the width is
    // 2 + 16 + 80 + 64 + 16 = 178.
    const int width = 2 + margin + labels + (accels ? 3 * font.charWidth() + accels : 0) + margin;
    MenuLayout layout;
    layout.frame = {x, y, x + width, y + height + 2};
    int top = y + 1;
    for (const MenuItem& item : items) {
        const int h = item.separator ? menuSeparatorHeight(font) : menuItemHeight(font);
        // Separators get a rectangle too, so that layout.items and items keep the same indices.
        // menuItemAt can therefore return a separator or a grayed item, and its callers have to
        // tell them apart.
        layout.items.push_back({x + 1, top, x + width - 1, top + h});
        top += h;
    }
    return layout;
}

int menuItemAt(const MenuLayout& layout, int x, int y) {
    for (size_t i = 0; i < layout.items.size(); ++i)
        if (layout.items[i].contains(x, y)) return int(i);
    return -1;
}

void drawMenu(const Canvas& canvas, const MenuLayout& layout, const Font& font, std::span<const MenuItem> items,
              int selected) {
    const Canvas c = canvas.narrowed(layout.frame);
    c.fill(layout.frame, color::Menu);
    c.frame(layout.frame, color::WindowFrame);
    const int margin = 2 * font.charWidth();
    // Both lengths are checked, so a layout made for a different number of items is not read past
    // its end.
    for (size_t i = 0; i < items.size() && i < layout.items.size(); ++i) {
        const Rect& r = layout.items[i];
        if (items[i].separator) {
            c.hline(r.left, r.right, r.top + r.height() / 2, color::WindowFrame);
            continue;
        }
        const bool sel = int(i) == selected;
        if (sel) c.fill(r, color::Highlight);
        // Gray wins over the selection: a grayed item under the highlight keeps its gray text.
        const uint32_t ink = items[i].grayed ? color::GrayText : sel ? color::HighlightText : color::MenuText;
        const MenuText t = splitMenuText(items[i].text);
        const int ty = r.top + (r.height() - font.height()) / 2;
        const Canvas ic = c.narrowed(r);
        font.drawLabel(ic, r.left + margin, ty, t.label, ink);
        // Accelerators are aligned at their right ends. They are drawn and measured as plain text,
        // so a '&' in one is shown as it is.
        if (!t.accel.empty()) font.draw(ic, r.right - margin - font.measure(t.accel).cx, ty, t.accel, ink);
    }
}

// ---- Message box --------------------------------------------------------------------

MessageBoxLayout layoutMessageBox(const Font& font, std::string_view text, bool icon, int buttons,
                                  std::string_view caption, int screenWidth) {
    const Size base = font.baseUnits();
    const int mx = 2 * base.cx, my = base.cy * 3 / 4;
    const int textLeft = icon ? mx + kIconSize + mx : mx;
    // The text may take five eighths of the screen, less the margins and the icon, but at least
    // ten base widths. With a screen of 640, base width 8 and no icon, that is 400 - 16 - 16 =
    // 368.
    const int maxText = std::max(10 * base.cx, screenWidth * 5 / 8 - textLeft - mx);
    const Size ts = font.measureWrapped(text, maxText);
    // The taller of icon and text sets the height of the upper part, and the buttons start below
    // it.
    const int content = std::max(icon ? kIconSize : 0, ts.cy);

    buttons = std::max(0, buttons);
    // Dialog units, of which a base width has 4 and a base height 8: base units of 8 by 16 give
    // buttons of 80 by 28.
    const int bw = 40 * base.cx / 4, bh = 14 * base.cy / 8, gap = 2 * base.cx;
    const int row = buttons * bw + std::max(0, buttons - 1) * gap;
    const int block = textLeft + ts.cx + mx;

    MessageBoxLayout l;
    // The widest of the text block, the button row with its margins and the caption with room
    // beside it sets the client width.
    l.client.cx = std::max({block, row + 2 * mx, font.measure(caption).cx + 2 * kCaptionHeight + 2 * base.cx});
    // When the buttons or the caption need more width than the text block, icon and text move
    // right together to stay centred.
    const int dx = (l.client.cx - block) / 2;
    if (icon) l.icon = rectXYWH(dx + mx, my, kIconSize, kIconSize);
    // Text lower than the icon is centred beside it: one line of 16 next to an icon of 32 starts 8
    // pixels down.
    l.text = rectXYWH(dx + textLeft, my + (ts.cy < content ? (content - ts.cy) / 2 : 0), ts.cx, ts.cy);
    const int by = my + content + my;
    int bx = (l.client.cx - row) / 2;
    for (int i = 0; i < buttons; ++i, bx += bw + gap) l.buttons.push_back(rectXYWH(bx, by, bw, bh));
    l.client.cy = by + (buttons ? bh : 0) + my;
    return l;
}

}  // namespace qms::win::gdi
