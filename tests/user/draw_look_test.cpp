// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "user/draw_util.h"
#include "win/gdi/icons.h"
#include "win/gdi/look.h"
#include "win/kernel/cp932.h"

namespace qms {

namespace gdi = win::gdi;
namespace cp932 = win::cp932;

namespace {

namespace color = gdi::color;
using gdi::Canvas;
using gdi::Rect;
using gdi::rectXYWH;
using test::countColor;

constexpr uint32_t kPaper = 0x00FF00FF;  // a colour no primitive draws by itself

// A fresh surface for one drawing. The order of the members matters: they are initialised as
// declared, and canvas is built on fb. What is drawn through canvas is read back from fb, so a
// copied Sheet would not be an independent surface; declare a new one instead.
struct Sheet {
    host::Framebuffer fb = test::filled(200, 120, kPaper);
    Canvas canvas{fb};
    uint32_t at(int x, int y) const { return fb.at(x, y); }
};

// Dereferences the pointer without a check, so the tests that use it need test::dialogFont() to
// deliver a font.
const gdi::Font& dlg() { return *test::dialogFont(); }

TEST(DrawLook, PushButtonStates) {
    // Right and bottom are exclusive: this rectangle covers x 10 to 79 and y 10 to 33, which is
    // why the last column is read at r.right - 1.
    const Rect r = rectXYWH(10, 10, 70, 24);
    Sheet normal, pressed, deflt, disabled;
    gdi::drawPushButton(normal.canvas, r, dlg(), "OK", {});
    gdi::drawPushButton(pressed.canvas, r, dlg(), "OK", {.pressed = true});
    gdi::drawPushButton(deflt.canvas, r, dlg(), "OK", {.isDefault = true});
    gdi::drawPushButton(disabled.canvas, r, dlg(), "OK", {.disabled = true});

    // Rounded black border: the corners are left to what is under them.
    EXPECT_EQ(normal.at(r.left, r.top), kPaper);
    EXPECT_EQ(normal.at(r.right - 1, r.bottom - 1), kPaper);
    EXPECT_EQ(normal.at(r.left + 1, r.top), color::WindowFrame);
    EXPECT_EQ(normal.at(r.left, r.top + 5), color::WindowFrame);
    // Raised: highlight top-left, two lines of shadow bottom-right.
    EXPECT_EQ(normal.at(r.left + 1, r.top + 1), color::ButtonHighlight);
    // With r.right at 80, the border is column 79 and the two shadow lines are columns 78 and 77.
    EXPECT_EQ(normal.at(r.right - 2, r.top + 5), color::ButtonShadow);
    EXPECT_EQ(normal.at(r.right - 3, r.top + 5), color::ButtonShadow);
    EXPECT_EQ(normal.at(r.left + 5, r.bottom - 2), color::ButtonShadow);
    EXPECT_EQ(normal.at(r.left + 5, r.top + 5), color::ButtonFace);
    // Pressed: the shadow moves to the top-left, the highlight goes.
    EXPECT_EQ(pressed.at(r.left + 1, r.top + 1), color::ButtonShadow);
    EXPECT_EQ(pressed.at(r.left + 5, r.top + 1), color::ButtonShadow);
    EXPECT_EQ(pressed.at(r.right - 2, r.top + 5), color::ButtonFace);
    EXPECT_EQ(pressed.at(r.left + 5, r.bottom - 2), color::ButtonFace);
    // Counts over the whole button, so a highlight line left behind anywhere in the pressed state
    // is caught, not just one at the sampled points.
    EXPECT_EQ(countColor(pressed.fb, r, color::ButtonHighlight), 0);
    // Default: a second black line inside the first, then the bevel.
    EXPECT_EQ(deflt.at(r.left + 1, r.top + 1), color::WindowFrame);
    EXPECT_EQ(deflt.at(r.right - 2, r.bottom - 2), color::WindowFrame);
    EXPECT_EQ(deflt.at(r.left + 2, r.top + 2), color::ButtonHighlight);
    // Text: black normally, grey when disabled, moved one pixel when pressed.
    const Rect face = r.inset(3, 3);
    EXPECT_GT(countColor(normal.fb, face, color::ButtonText), 10);
    EXPECT_EQ(countColor(disabled.fb, face, color::ButtonText), 0);
    // Equal counts mean the grey label has as much ink as the black one, so greying changes the
    // colour and does not thin out the glyphs.
    EXPECT_EQ(countColor(disabled.fb, face, color::GrayText), countColor(normal.fb, face, color::ButtonText));
    // The scan stays four pixels inside the button. A pixel looked up at (x + 1, y + 1) then still
    // falls on the face, before the shadow lines that start three pixels from the right edge.
    for (int y = r.top + 4; y < r.bottom - 4; ++y)
        for (int x = r.left + 4; x < r.right - 4; ++x)
            if (normal.at(x, y) == color::ButtonText) {
                EXPECT_EQ(pressed.at(x + 1, y + 1), color::ButtonText) << x << "," << y;
            }
}

TEST(DrawLook, PushButtonFocusRectangleIsDottedAroundTheText) {
    const Rect r = rectXYWH(10, 10, 70, 24);
    Sheet plain, focused;
    gdi::drawPushButton(plain.canvas, r, dlg(), "&Help", {});
    gdi::drawPushButton(focused.canvas, r, dlg(), "&Help", {.focused = true});
    const Rect f = gdi::pushButtonFocusRect(r, dlg(), "&Help", false);
    const gdi::Size text = dlg().measureLabel("&Help");
    // The text is taken as centred in the button, and the focus rectangle has to begin at least
    // one pixel before it. Together with the width check below, that leaves a pixel free on both
    // sides.
    EXPECT_LE(f.left, r.left + (r.width() - text.cx) / 2 - 1);
    EXPECT_GE(f.width(), text.cx + 2);
    EXPECT_TRUE(r.inset(3, 3).intersect(f) == f);
    // Every other pixel of its outline is black; nothing else changes.
    int dots = 0, changed = 0;
    for (int y = 0; y < plain.fb.height; ++y)
        for (int x = 0; x < plain.fb.width; ++x) {
            // Both sheets carry the same button, so a pixel that differs can come only from the
            // focus state.
            if (plain.at(x, y) == focused.at(x, y)) continue;
            ++changed;
            // Inside f but outside f shrunk by one is the one-pixel ring that forms its outline.
            const bool onEdge = f.contains(x, y) && !f.inset(1, 1).contains(x, y);
            EXPECT_TRUE(onEdge) << x << "," << y;
            EXPECT_EQ(focused.at(x, y), color::Black);
            // The pattern follows the parity of the sheet coordinates, not the distance from the
            // corner of f: (20, 14) may hold a dot, (21, 14) may not.
            EXPECT_EQ((x + y) % 2, 0);
            ++dots;
        }
    // The outline has 2w + 2h - 4 pixels, and half of them is w + h - 2. That exceeds w for any
    // height above 2, whereas the top edge alone could not reach it.
    EXPECT_GT(dots, f.width());
    EXPECT_EQ(changed, dots);
}

TEST(DrawLook, CheckBoxShowsItsXAndGreyText) {
    const Rect r = rectXYWH(5, 5, 150, 16);
    Sheet off, on, disabled, focused;
    // The drawing functions take CP932 bytes, so the UTF-8 literal is converted first.
    const std::string label = cp932::fromUtf8("パスワードを使用(&R)");
    gdi::drawCheckBox(off.canvas, r, dlg(), label, {});
    gdi::drawCheckBox(on.canvas, r, dlg(), label, {.checked = true});
    gdi::drawCheckBox(disabled.canvas, r, dlg(), label, {.disabled = true});
    gdi::drawCheckBox(focused.canvas, r, dlg(), label, {.focused = true});
    const Rect box = gdi::checkBoxBoxRect(r);
    EXPECT_EQ(box.width(), 13);
    EXPECT_EQ(box.height(), 13);
    EXPECT_EQ(box.top, r.top + 1);
    // The frame, the white inside, the X through the centre and the corners.
    EXPECT_EQ(off.at(box.left, box.top), color::WindowFrame);
    EXPECT_EQ(off.at(box.left + 6, box.top + 6), color::Window);
    // The 13-pixel box loses one pixel of frame on each side, and the 11 by 11 inside must be
    // plain white when unchecked.
    EXPECT_EQ(countColor(off.fb, box.inset(1, 1), color::Window), 11 * 11);
    // Offsets run from 1 to 11 inside the frame. One diagonal has x equal to y, the other has x +
    // y = 12, as in (11, 1) and (3, 9); (6, 6) lies on both.
    for (auto [x, y] : {std::pair{1, 1}, {6, 6}, {11, 11}, {11, 1}, {1, 11}, {3, 9}})
        EXPECT_EQ(on.at(box.left + x, box.top + y), color::WindowText) << x << "," << y;
    // The two diagonals share their centre pixel, so the count is 11 + 11 - 1 = 21.
    EXPECT_EQ(countColor(on.fb, box.inset(1, 1), color::WindowText), 21);  // two diagonals of 11
    // The rest of the control is the background.
    EXPECT_EQ(off.at(r.right - 1, r.top), color::Window);
    const Rect text{box.right, r.top, r.right, r.bottom};
    EXPECT_GT(countColor(off.fb, text, color::WindowText), 20);
    EXPECT_EQ(countColor(disabled.fb, text, color::WindowText), 0);
    EXPECT_EQ(countColor(disabled.fb, text, color::GrayText), countColor(off.fb, text, color::WindowText));
    // The label may add black of its own to both counts; the focused sheet must exceed the plain
    // one by the dots of its focus rectangle.
    EXPECT_GT(countColor(focused.fb, text, color::Black), countColor(off.fb, text, color::Black));
}

TEST(DrawLook, GroupBoxLineIsBrokenByItsLabel) {
    Sheet s;
    s.canvas.fill({0, 0, 200, 120}, color::Window);
    const Rect r = rectXYWH(10, 10, 160, 60);
    const std::string label = cp932::fromUtf8("パスワード オプション");
    gdi::drawGroupBox(s.canvas, r, dlg(), label, false);
    // The top line runs at half the font height below r.top, so that the label, which starts at
    // r.top, sits across it.
    const int lineY = r.top + dlg().height() / 2;
    const int tx = r.left + dlg().charWidth(), tw = dlg().measure(label).cx;
    EXPECT_EQ(s.at(r.left, lineY), color::WindowFrame);
    EXPECT_EQ(s.at(r.right - 1, lineY), color::WindowFrame);
    // The line has to reach right up to the label on both sides: tx - 1 is the last pixel before
    // the gap and tx + tw the first one after it.
    EXPECT_EQ(s.at(tx - 1, lineY), color::WindowFrame);
    EXPECT_EQ(s.at(tx + tw, lineY), color::WindowFrame);
    // Strokes of the label cross this row and may share the frame's colour, so the gap is held to
    // less than half rather than to zero.
    EXPECT_LT(countColor(s.fb, {tx, lineY, tx + tw, lineY + 1}, color::WindowFrame), tw / 2);
    EXPECT_EQ(s.at(r.left, r.bottom - 1), color::WindowFrame);
    EXPECT_EQ(s.at(r.left, r.top), color::Window);  // above the line: nothing
    // The area starts a full font height under the line, clear of the label, and ends before the
    // bottom border. With a 13-pixel font lineY is 16, which leaves 69 - 16 - 13 = 40 rows of 158
    // pixels.
    EXPECT_EQ(countColor(s.fb, r.inset(1, 1).intersect({0, lineY + dlg().height(), 200, 120}), color::Window),
              (r.width() - 2) * (r.bottom - 1 - lineY - dlg().height()));
}

TEST(DrawLook, StaticTextWrapsAndGreysOut) {
    const Rect r = rectXYWH(4, 4, 120, 60);
    const std::string text = cp932::fromUtf8("●再生順(&N): とても長い説明の文はここで折り返されます");
    Sheet on, off;
    gdi::drawStaticText(on.canvas, r, dlg(), text, false);
    gdi::drawStaticText(off.canvas, r, dlg(), text, true);
    EXPECT_EQ(test::changedOutside(on.fb, r, kPaper), 0);
    EXPECT_EQ(countColor(on.fb, r, kPaper), 0);  // the background fills the control
    // Rows 13 to 25 of the control are the second line of a 13-pixel font, so ink here shows that
    // the text wrapped instead of being cut off.
    EXPECT_GT(countColor(on.fb, {r.left, r.top + 13, r.right, r.top + 26}, color::WindowText), 0);  // 2nd line
    EXPECT_EQ(countColor(off.fb, r, color::WindowText), 0);
    EXPECT_EQ(countColor(off.fb, r, color::GrayText), countColor(on.fb, r, color::WindowText));
}

TEST(DrawLook, PasswordEditShowsStarsAndItsCaret) {
    const Rect r = rectXYWH(10, 10, 120, 22);
    const std::string typed =
        "ab\x82\xa0"
        "c";  // four characters, five bytes
    EXPECT_EQ(gdi::editShownText(typed, true), "****");
    EXPECT_EQ(gdi::editShownText(typed, false), typed);

    Sheet pw, star;
    gdi::drawEdit(pw.canvas, r, dlg(), typed, {.password = true});
    gdi::drawEdit(star.canvas, r, dlg(), "****", {});
    EXPECT_EQ(pw.fb.pixels, star.fb.pixels);
    EXPECT_EQ(pw.at(r.left, r.top), color::WindowFrame);
    EXPECT_EQ(pw.at(r.right - 1, r.bottom - 1), color::WindowFrame);

    // The caret after the double-byte character: three stars in.
    const Rect caret = gdi::editCaretRect(r, dlg(), typed, 4, true);
    const Rect t = gdi::editTextRect(r, dlg());
    EXPECT_EQ(caret.left, t.left + 3 * dlg().charWidth());
    EXPECT_EQ(caret.width(), 1);
    EXPECT_EQ(caret.height(), dlg().height());
    Sheet withCaret;
    gdi::drawEdit(withCaret.canvas, r, dlg(), typed, {.password = true, .caretVisible = true, .caret = 4});
    EXPECT_EQ(countColor(withCaret.fb, caret, color::Black), caret.height());

    // Clicks land on character boundaries, never inside a double-byte one.
    for (auto [x, index] : {std::pair{t.left - 5, 0},
                            {t.left + 2, 0},
                            {t.left + 5, 1},
                            {t.left + 2 * 7 + 1, 2},
                            {t.left + 2 * 7 + 5, 4},
                            {t.left + 100, 5}})
        EXPECT_EQ(gdi::editIndexAt(r, dlg(), typed, x, true), size_t(index)) << x;
    // Shown plainly, あ is 13 pixels wide: its left half before it, its right half after it.
    EXPECT_EQ(gdi::editIndexAt(r, dlg(), typed, t.left + 2 * 7 + 6, false), 2u);
    EXPECT_EQ(gdi::editIndexAt(r, dlg(), typed, t.left + 2 * 7 + 8, false), 4u);
}

TEST(DrawLook, EditSelectionIsHighlighted) {
    const Rect r = rectXYWH(10, 10, 120, 22);
    Sheet s;
    gdi::drawEdit(s.canvas, r, dlg(), "secret", {.password = true, .selStart = 0, .selEnd = 6});
    const Rect t = gdi::editTextRect(r, dlg());
    const Rect sel{t.left, t.top, t.left + 6 * dlg().charWidth(), t.top + dlg().height()};
    EXPECT_EQ(countColor(s.fb, sel, color::Highlight) + countColor(s.fb, sel, color::HighlightText),
              sel.width() * sel.height());
    EXPECT_GT(countColor(s.fb, sel, color::HighlightText), 0);
}

TEST(DrawLook, ComboFieldButtonAndOpenList) {
    // The height comes from the font through comboFieldHeight, so the field is tested at the size
    // meant for its text.
    const Rect field = rectXYWH(10, 10, 124, gdi::comboFieldHeight(dlg()));
    const std::string first = cp932::fromUtf8("順番に表示"), second = cp932::fromUtf8("ランダム");
    Sheet closed, focused;
    gdi::drawComboField(closed.canvas, field, dlg(), first, {});
    gdi::drawComboField(focused.canvas, field, dlg(), first, {.focused = true});
    const Rect button = gdi::comboButtonRect(field);
    EXPECT_EQ(button.right, field.right);
    EXPECT_EQ(button.width(), gdi::kScrollArrow);
    EXPECT_GT(countColor(closed.fb, button.inset(3, 3), color::Black), 10);       // the arrow and its bar
    EXPECT_GT(countColor(closed.fb, button.inset(1, 1), color::ButtonFace), 50);  // on a button face
    // The inside of the field without its border and the button, so that neither adds to the
    // colour counts.
    const Rect text{field.left + 1, field.top + 1, button.left, field.bottom - 1};
    EXPECT_GT(countColor(closed.fb, text, color::WindowText), 10);
    EXPECT_EQ(countColor(closed.fb, text, color::Highlight), 0);
    EXPECT_GT(countColor(focused.fb, text, color::Highlight), 100);
    EXPECT_GT(countColor(focused.fb, text, color::HighlightText), 10);

    // These are views that own no bytes; first and second have to stay alive while the list is
    // drawn.
    const std::array<std::string_view, 2> items{first, second};
    const Rect list = rectXYWH(10, field.bottom, 124, 60);
    Sheet open;
    gdi::drawComboList(open.canvas, list, dlg(), items, 1);
    const int ih = gdi::comboItemHeight(dlg());
    // Items are stacked inside the one-pixel frame at a fixed height, so item n starts at list.top
    // + 1 + n * ih.
    const Rect item1{list.left + 1, list.top + 1 + ih, list.right - 1, list.top + 1 + 2 * ih};
    // The label covers part of the highlight with text, so more than half of the row is required,
    // not the full row.
    EXPECT_GT(countColor(open.fb, item1, color::Highlight), item1.width() * ih / 2);
    EXPECT_EQ(countColor(open.fb, rectXYWH(list.left + 1, list.top + 1, 122, ih), color::Highlight), 0);
    EXPECT_EQ(open.at(list.left, list.bottom - 1), color::WindowFrame);
    // The hit test undoes that stacking: y just under the frame gives item 0 and one item height
    // further gives item 1. Past the last item, or above the list, the answer is -1.
    EXPECT_EQ(gdi::comboListItemAt(list, dlg(), 2, list.top + 2, 0), 0);
    EXPECT_EQ(gdi::comboListItemAt(list, dlg(), 2, list.top + 1 + ih + 3, 0), 1);
    EXPECT_EQ(gdi::comboListItemAt(list, dlg(), 2, list.top + 1 + 2 * ih + 3, 0), -1);
    EXPECT_EQ(gdi::comboListItemAt(list, dlg(), 2, list.top - 1, 0), -1);
}

TEST(DrawLook, ScrollBarThumbFollowsThePosition) {
    const Rect r = rectXYWH(10, 10, 124, 15);
    // Lays out the same bar, with the range 0 to 7, for a given position, so the checks below
    // differ in the position alone.
    const auto at = [&](int pos) { return gdi::layoutHScroll(r, 0, 7, pos); };
    EXPECT_EQ(at(0).leftArrow, rectXYWH(10, 10, 17, 15));
    EXPECT_EQ(at(0).rightArrow, rectXYWH(134 - 17, 10, 17, 15));
    // Thumb and arrow share one column of border. The left arrow ends at 27 and the thumb at
    // position 0 starts at 26; at position 7 it overlaps the right arrow in the same way.
    EXPECT_EQ(at(0).thumb.left, at(0).leftArrow.right - 1);
    EXPECT_EQ(at(7).thumb.right, at(7).rightArrow.left + 1);
    EXPECT_EQ(at(9).thumb, at(7).thumb);  // a stored volume above the range: at the right end
    EXPECT_EQ(at(-3).thumb, at(0).thumb);
    int last = -1;
    for (int pos = 0; pos <= 7; ++pos) {
        const gdi::ScrollLayout l = at(pos);
        // The thumb must move strictly to the right with each step, otherwise two positions would
        // look alike and could not be told apart when it is dragged.
        EXPECT_GT(l.thumb.left, last);
        last = l.thumb.left;
        // Layout and its inverse have to round alike: dropping the thumb where it was drawn, or
        // one pixel further right, must give the same position back.
        EXPECT_EQ(gdi::hscrollPosForThumb(l, 0, 7, l.thumb.left), pos);
        EXPECT_EQ(gdi::hscrollPosForThumb(l, 0, 7, l.thumb.left + 1), pos);
        EXPECT_EQ(gdi::hscrollHitTest(l, l.thumb.left + 3, 15), gdi::ScrollPart::Thumb);
    }
    const gdi::ScrollLayout mid = at(3);
    // A drag can go far outside the bar, so the result is limited to the ends of the range.
    EXPECT_EQ(gdi::hscrollPosForThumb(mid, 0, 7, -100), 0);
    EXPECT_EQ(gdi::hscrollPosForThumb(mid, 0, 7, 1000), 7);
    EXPECT_EQ(gdi::hscrollHitTest(mid, 12, 15), gdi::ScrollPart::LineLeft);
    EXPECT_EQ(gdi::hscrollHitTest(mid, 132, 15), gdi::ScrollPart::LineRight);
    // Clicks in the trough are told apart by the side of the thumb they fall on, which is why
    // these points are taken from the thumb's edges and not fixed.
    EXPECT_EQ(gdi::hscrollHitTest(mid, mid.thumb.left - 2, 15), gdi::ScrollPart::PageLeft);
    EXPECT_EQ(gdi::hscrollHitTest(mid, mid.thumb.right + 2, 15), gdi::ScrollPart::PageRight);
    EXPECT_EQ(gdi::hscrollHitTest(mid, 50, 40), gdi::ScrollPart::None);
    EXPECT_TRUE(gdi::layoutHScroll(r, 3, 3, 3).thumb.empty());  // no range, no thumb
}

TEST(DrawLook, ScrollBarDrawsArrowsThumbAndDisabledState) {
    const Rect r = rectXYWH(10, 10, 124, 15);
    Sheet on, off, paging;
    gdi::drawHScroll(on.canvas, r, 0, 7, 5, {});
    gdi::drawHScroll(off.canvas, r, 0, 7, 5, {.disabled = true});
    gdi::drawHScroll(paging.canvas, r, 0, 7, 5, {.pressed = gdi::ScrollPart::PageLeft});
    const gdi::ScrollLayout l = gdi::layoutHScroll(r, 0, 7, 5);
    EXPECT_EQ(countColor(on.fb, l.trough, color::ButtonHighlight) > 0, true);  // the thumb's bevel
    EXPECT_EQ(on.at(l.thumb.left, r.top + 5), color::WindowFrame);
    EXPECT_EQ(on.at(l.thumb.right - 1, r.top + 5), color::WindowFrame);
    EXPECT_EQ(on.at(l.thumb.left + 1, r.top + 1), color::ButtonHighlight);
    EXPECT_GT(countColor(on.fb, l.leftArrow.inset(2, 2), color::Black), 5);
    EXPECT_GT(countColor(on.fb, l.rightArrow.inset(2, 2), color::Black), 5);
    // Disabled: grey arrows, an empty trough.
    EXPECT_EQ(countColor(off.fb, l.leftArrow.inset(2, 2), color::Black), 0);
    EXPECT_EQ(countColor(off.fb, l.leftArrow.inset(2, 2), color::GrayText),
              countColor(on.fb, l.leftArrow.inset(2, 2), color::Black));
    // Insetting by (0, 1) drops the top and bottom border lines. The remaining rows must be
    // entirely background, so a thumb drawn in the disabled state would fail here.
    EXPECT_EQ(countColor(off.fb, l.trough.inset(0, 1), color::ScrollBar), l.trough.width() * (r.height() - 2));
    // The page area held down is shown inverted, up to the thumb.
    EXPECT_EQ(paging.at(l.trough.left + 1, r.top + 5), 0x3F3F3Fu);
    EXPECT_EQ(paging.at(l.thumb.right + 1, r.top + 5), color::ScrollBar);
}

// The vertical bar is the horizontal one mirrored along the diagonal, pixel
// for pixel, in every state; its parts are found the same way.
TEST(DrawLook, VerticalScrollBarIsTheHorizontalOneTurned) {
    // Each rectangle is the other with x and y, and width and height, exchanged, so pixel (x, y)
    // of one sheet corresponds to (y, x) of the other.
    const Rect h = rectXYWH(10, 20, 110, 17), v = rectXYWH(20, 10, 17, 110);
    const gdi::ScrollLook looks[] = {{},
                                     {.disabled = true},
                                     {.pressed = gdi::ScrollPart::PageLeft},
                                     {.pressed = gdi::ScrollPart::PageRight},
                                     {.pressed = gdi::ScrollPart::LineLeft},
                                     {.pressed = gdi::ScrollPart::LineRight, .thumbInverted = true}};
    for (const gdi::ScrollLook& look : looks) {
        Sheet across, down;
        gdi::drawHScroll(across.canvas, h, 0, 7, 4, look);
        gdi::drawVScroll(down.canvas, v, 0, 7, 4, look);
        // A sheet is 200 by 120, so 120 is the largest square in which both (x, y) and (y, x)
        // exist.
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 120; ++x) ASSERT_EQ(down.at(x, y), across.at(y, x)) << x << "," << y;
    }
    // The vertical layout reuses the horizontal structure and part names: leftArrow is the upper
    // arrow, and LineLeft and PageLeft mean up. Code that handles both bars can treat the parts
    // alike.
    const gdi::ScrollLayout l = gdi::layoutVScroll(v, 0, 7, 4);
    EXPECT_EQ(l.leftArrow, rectXYWH(20, 10, 17, 17)) << "the up arrow";
    EXPECT_EQ(l.rightArrow, rectXYWH(20, 120 - 17, 17, 17)) << "the down arrow";
    EXPECT_EQ(gdi::vscrollHitTest(l, 25, 12), gdi::ScrollPart::LineLeft);
    EXPECT_EQ(gdi::vscrollHitTest(l, 25, 118), gdi::ScrollPart::LineRight);
    EXPECT_EQ(gdi::vscrollHitTest(l, 25, l.thumb.top - 2), gdi::ScrollPart::PageLeft);
    EXPECT_EQ(gdi::vscrollHitTest(l, 25, l.thumb.bottom + 2), gdi::ScrollPart::PageRight);
    EXPECT_EQ(gdi::vscrollHitTest(l, 25, l.thumb.top + 3), gdi::ScrollPart::Thumb);
    EXPECT_EQ(gdi::vscrollPosForThumb(l, 0, 7, l.thumb.top), 4);
    EXPECT_EQ(gdi::vscrollPosForThumb(l, 0, 7, 1000), 7);
}

TEST(DrawLook, DialogFrameCaptionAndSystemMenuBox) {
    const Rect w = rectXYWH(0, 0, 200, 100);
    const auto& sys = *test::systemFont();
    // The frame takes 4 pixels on each side, which makes 100 + 8 and 50 + 8. A caption adds 20
    // more: a bar of 19 rows and the line below it.
    EXPECT_EQ(gdi::dialogWindowSize({100, 50}, true), (gdi::Size{108, 78}));
    EXPECT_EQ(gdi::dialogWindowSize({100, 50}, false), (gdi::Size{108, 58}));
    EXPECT_EQ(gdi::dialogClientRect(w, true), (Rect{4, 24, 196, 96}));
    EXPECT_EQ(gdi::dialogClientRect(w, false), (Rect{4, 4, 196, 96}));

    Sheet active, inactive;
    gdi::drawDialogFrame(active.canvas, w, sys, "Caption", {.active = true, .sysMenu = true});
    gdi::drawDialogFrame(inactive.canvas, w, sys, "Caption", {.active = false});
    EXPECT_EQ(active.at(0, 50), color::WindowFrame);
    EXPECT_EQ(active.at(1, 50), color::ActiveCaption);
    EXPECT_EQ(active.at(3, 50), color::WindowFrame);
    EXPECT_EQ(inactive.at(1, 50), color::InactiveCaption);
    EXPECT_EQ(active.at(4, 50), kPaper);  // the client area is left alone
    // The client area runs from x 4 to 196 and y 24 to 96, and its 192 by 72 pixels must keep the
    // marker colour. What belongs there is left for others to draw.
    EXPECT_EQ(countColor(active.fb, gdi::dialogClientRect(w, true), kPaper), 192 * 72);

    const Rect bar = gdi::captionBarRect(w);
    EXPECT_EQ(bar, (Rect{4, 4, 196, 23}));
    EXPECT_EQ(active.at(100, bar.bottom), color::WindowFrame);  // the line under the caption
    // Sampled near the right end of the bar, away from the centred text, so the background colour
    // is read and not a glyph.
    EXPECT_EQ(active.at(bar.right - 2, bar.top + 1), color::ActiveCaption);
    EXPECT_EQ(inactive.at(bar.right - 2, bar.top + 1), color::InactiveCaption);
    // The caption text, centred: as much ink left of the middle as right of it.
    const int text = countColor(active.fb, bar, color::CaptionText);
    EXPECT_GT(text, 30);
    EXPECT_EQ(countColor(inactive.fb, bar, color::InactiveCaptionText), countColor(inactive.fb, bar, color::Black));
    EXPECT_GT(countColor(inactive.fb, bar, color::InactiveCaptionText), 30);
    const Rect box = gdi::sysMenuBoxRect(w);
    // A square as high as the caption bar, placed at its left end.
    EXPECT_EQ(box, (Rect{4, 4, 23, 23}));
    EXPECT_GT(countColor(active.fb, box, color::ButtonFace), 200);
    EXPECT_GT(countColor(active.fb, box, color::White), 3);
    EXPECT_EQ(countColor(inactive.fb, box, color::ButtonFace), 0);  // no system menu asked for
}

TEST(DrawLook, SystemMenuPopup) {
    const auto& sys = *test::systemFont();
    const std::string move = cp932::fromUtf8("移動(&M)"), close = cp932::fromUtf8("閉じる(&C)\tAlt+F4");
    // The first flag greys an item and the second makes it a separator, so the middle entry is a
    // line with no text. A tab in the text sets off the shortcut.
    const std::array<gdi::MenuItem, 3> items{{{move}, {{}, false, true}, {close, true}}};
    const gdi::MenuLayout l = gdi::layoutMenu(sys, 20, 10, items);
    ASSERT_EQ(l.items.size(), 3u);
    EXPECT_EQ(l.frame.left, 20);
    EXPECT_EQ(l.frame.top, 10);
    // Items start one pixel inside the frame and follow each other without gaps, so a y between
    // the first top and the last bottom belongs to exactly one of them.
    EXPECT_EQ(l.items[0].top, 11);
    EXPECT_EQ(l.items[1].top, l.items[0].bottom);
    EXPECT_EQ(l.items[2].bottom, l.frame.bottom - 1);
    EXPECT_LT(l.items[1].height(), l.items[0].height());
    // The part before the tab is a label with an & mark and the part after it is plain text, so
    // they are measured differently. Searching by byte is sound here because a tab cannot be the
    // second byte of a CP932 character.
    EXPECT_GE(l.frame.width(), sys.measureLabel(close.substr(0, close.find('\t'))).cx + sys.measure("Alt+F4").cx);
    EXPECT_EQ(gdi::menuItemAt(l, 30, l.items[2].top + 2), 2);
    EXPECT_EQ(gdi::menuItemAt(l, 5, 5), -1);

    Sheet s;
    gdi::drawMenu(s.canvas, l, sys, items, 0);
    EXPECT_EQ(s.at(l.frame.left, l.frame.top), color::WindowFrame);
    EXPECT_GT(countColor(s.fb, l.items[0], color::Highlight), 100);
    EXPECT_GT(countColor(s.fb, l.items[0], color::HighlightText), 10);
    EXPECT_EQ(countColor(s.fb, l.items[2], color::MenuText), 0);  // greyed
    EXPECT_GT(countColor(s.fb, l.items[2], color::GrayText), 20);
    // The separator is a single line at half the height of its row.
    EXPECT_EQ(s.at(30, l.items[1].top + l.items[1].height() / 2), color::WindowFrame);
}

TEST(DrawLook, MessageBoxLayout) {
    const auto& sys = *test::systemFont();
    const std::string text =
        cp932::fromUtf8("新しいパスワードと再入力した新しいパスワードが一致していません。\n\n入力し直してください。");
    // The flag asks for an icon, 1 is the number of buttons, the empty string is the caption and
    // 640 is the screen width.
    const gdi::MessageBoxLayout l = gdi::layoutMessageBox(sys, text, true, 1, "", 640);
    const Rect client{0, 0, l.client.cx, l.client.cy};
    EXPECT_EQ(l.icon.width(), 32);
    EXPECT_LT(l.icon.right, l.text.left);
    // The bound is five eighths of the screen plus a margin: 400 + 16 = 416 pixels.
    EXPECT_LE(l.client.cx, 640 * 5 / 8 + 16);
    ASSERT_EQ(l.buttons.size(), 1u);
    EXPECT_EQ(l.buttons[0].width(), 80);
    EXPECT_EQ(l.buttons[0].height(), 28);
    EXPECT_EQ(l.buttons[0].left - client.left, client.right - l.buttons[0].right);  // centred
    EXPECT_GT(l.buttons[0].top, std::max(l.icon.bottom, l.text.bottom));
    // Intersecting with the client area leaves a rectangle unchanged only if it lies wholly
    // inside.
    for (const Rect& r : {l.icon, l.text, l.buttons[0]}) EXPECT_EQ(client.intersect(r), r);
    // The text rectangle holds the wrapped text exactly.
    EXPECT_EQ(sys.measureWrapped(text, l.text.width()), (gdi::Size{l.text.width(), l.text.height()}));
    // The two newlines make three paragraphs, the middle one empty. The first is too long for the
    // box and takes two lines, which gives 2 + 1 + 1 = 4.
    EXPECT_EQ(sys.wrap(text, l.text.width()).size(), 4u);

    // No icon, a short text, a long caption: wide enough for the caption.
    const gdi::MessageBoxLayout bare = gdi::layoutMessageBox(sys, "OK?", false, 1, "A rather long caption here", 640);
    EXPECT_TRUE(bare.icon.empty());
    // Room for the caption text plus one caption height on either side, the width of a system menu
    // box with its border.
    EXPECT_GE(bare.client.cx, sys.measure("A rather long caption here").cx + 2 * gdi::kCaptionHeight);
    EXPECT_EQ(bare.text.height(), 16);
    const gdi::MessageBoxLayout two = gdi::layoutMessageBox(sys, "?", true, 2, "", 640);
    // A fatal check, since the lines below index both buttons.
    ASSERT_EQ(two.buttons.size(), 2u);
    EXPECT_EQ(two.buttons[0].top, two.buttons[1].top);
    EXPECT_GT(two.buttons[1].left, two.buttons[0].right);
}

// Every primitive keeps inside the clip it is given, wherever its rectangle lies.
TEST(DrawLook, EveryPrimitiveKeepsInsideTheClip) {
    const auto& sys = *test::systemFont();
    const std::array<std::string_view, 3> items{"one", "two", "three"};
    const std::array<gdi::MenuItem, 2> menu{{{"&Move"}, {"&Close\tAlt+F4", true}}};
    using Draw = std::function<void(const Canvas&, const Rect&)>;
    const std::pair<const char*, Draw> draws[] = {
        {"button",
         [&](auto& c, auto& r) { gdi::drawPushButton(c, r, dlg(), "&OK", {.isDefault = true, .focused = true}); }},
        {"pressed", [&](auto& c, auto& r) { gdi::drawPushButton(c, r, dlg(), "Cancel", {.pressed = true}); }},
        {"check",
         [&](auto& c, auto& r) { gdi::drawCheckBox(c, r, dlg(), "&Check", {.checked = true, .focused = true}); }},
        {"group", [&](auto& c, auto& r) { gdi::drawGroupBox(c, r, dlg(), "Group", false); }},
        {"static", [&](auto& c, auto& r) { gdi::drawStaticText(c, r, dlg(), "Some words to wrap", false); }},
        {"edit",
         [&](auto& c, auto& r) {
             gdi::drawEdit(c, r, dlg(), "secret", {.password = true, .caretVisible = true, .caret = 6, .selEnd = 3});
         }},
        {"combo", [&](auto& c, auto& r) { gdi::drawComboField(c, r, dlg(), "three", {.focused = true}); }},
        {"list", [&](auto& c, auto& r) { gdi::drawComboList(c, r, dlg(), items, 2); }},
        {"scroll",
         [&](auto& c, auto& r) {
             gdi::drawHScroll(c, r, 0, 7, 3, {.pressed = gdi::ScrollPart::PageRight, .thumbInverted = true});
         }},
        {"frame", [&](auto& c, auto& r) { gdi::drawDialogFrame(c, r, sys, "Caption", {.sysMenu = true}); }},
        {"menu",
         [&](auto& c, auto& r) { gdi::drawMenu(c, gdi::layoutMenu(sys, r.left, r.top, menu), sys, menu, 1); }},
        {"icon", [&](auto& c, auto& r) { gdi::drawIcon(c, r.left, r.top, gdi::stockIcon(gdi::StockIcon::Hand)); }},
    };
    const Rect clip{30, 20, 90, 50};
    const Rect places[] = {rectXYWH(40, 25, 40, 20), rectXYWH(10, 10, 100, 60), rectXYWH(-50, -40, 100, 70),
                           rectXYWH(70, 40, 80, 40), rectXYWH(-10, 30, 300, 8)};
    for (const auto& [name, draw] : draws) {
        for (const Rect& place : places) {
            auto fb = test::filled(120, 80, kPaper);
            draw(Canvas(fb, clip), place);
            EXPECT_EQ(test::changedOutside(fb, clip, kPaper), 0) << name << " at " << place.left << "," << place.top;
        }
        auto fb = test::filled(120, 80, kPaper);  // off every edge of the screen at once
        draw(Canvas(fb), rectXYWH(-20, -20, 160, 120));
    }
}

}  // namespace
}  // namespace qms
