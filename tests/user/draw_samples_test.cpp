// Pictures of the drawing primitives put together the way the dialogs use
// them, written to the build folder (draw-samples/) for people to look at.
// Each is also drawn twice to check that drawing is repeatable.
#include <gtest/gtest.h>

#include <array>

#include "user/draw_util.h"
#include "win/gdi/icons.h"
#include "win/gdi/look.h"
#include "win/kernel/cp932.h"

namespace qms {

namespace gdi = win::gdi;

namespace {

namespace color = gdi::color;
using gdi::Rect;

std::string sj(std::string_view utf8) { return cp932::fromUtf8(utf8); }

// A dialog laid out in dialog units of `font`, as the dialog manager does.
struct Units {
    gdi::Size base;
    // Multiplies before dividing and rounds position and size down separately. With a base width
    // of 7, x = 21 gives 36 and w = 97 gives 169, so the right edge is 205, although unit 118
    // alone would give 206. Keep this order of operations, or controls move by a pixel.
    Rect at(int x, int y, int w, int h, const Rect& client) const {
        const int px = x * base.cx / 4, py = y * base.cy / 8;
        return gdi::rectXYWH(client.left + px, client.top + py, w * base.cx / 4, h * base.cy / 8);
    }
};

// Draws the settings dialog on a desktop background. `listOpen` moves the focus from the OK button
// to the first combo box and adds its open list; everything else is the same in both pictures.
host::Framebuffer configureDialog(bool listOpen) {
    const gdi::Font& sys = *test::systemFont();
    const gdi::Font& f = *test::dialogFont();
    const Units u{f.baseUnits()};
    const gdi::Size client{183 * u.base.cx / 4, 111 * u.base.cy / 8};
    const gdi::Size size = gdi::dialogWindowSize(client, true);
    // The window starts at (20, 20), so the extra 40 leaves 20 pixels on either side, and the
    // extra 80 leaves 60 below.
    host::Framebuffer fb = test::filled(size.cx + 40, size.cy + 80, color::Desktop);
    const gdi::Canvas c(fb);
    const Rect window = gdi::rectXYWH(20, 20, size.cx, size.cy);
    const Rect cl = gdi::dialogClientRect(window, true);
    c.fill(cl, color::Window);
    gdi::drawDialogFrame(c, window, sys, sj("Quellmoor Saver[Movie]の設定"), {.active = true});

    gdi::drawPushButton(c, u.at(142, 6, 35, 14, cl), f, "&OK", {.isDefault = true, .focused = !listOpen});
    gdi::drawPushButton(c, u.at(142, 23, 35, 14, cl), f, sj("ｷｬﾝｾﾙ"), {});
    // The 50 units of height cover the closed field and its list together. Only the top part is
    // drawn as the field; the rest is kept for the list at the end.
    const Rect order = u.at(64, 7, 71, 50, cl);
    const Rect orderField{order.left, order.top, order.right, order.top + gdi::comboFieldHeight(f)};
    gdi::drawComboField(c, orderField, f, sj("順番に表示"), {.focused = listOpen});
    const Rect place = u.at(64, 25, 71, 41, cl);
    gdi::drawComboField(c, {place.left, place.top, place.right, place.top + gdi::comboFieldHeight(f)}, f,
                        sj("画面中央"), {});
    gdi::drawHScroll(c, u.at(64, 43, 71, 9, cl), 0, 7, 5, {});
    gdi::drawCheckBox(c, u.at(21, 71, 97, 10, cl), f, sj("パスワードを使用(&R)"), {.checked = true});
    gdi::drawPushButton(c, u.at(87, 87, 80, 14, cl), f, sj("ﾊﾟｽﾜｰﾄﾞの設定(&S)..."), {});
    // The check box and the button inside this frame are already drawn, so they stay visible only
    // as long as the group box leaves its interior unpainted.
    gdi::drawGroupBox(c, u.at(7, 58, 171, 49, cl), f, sj("パスワード オプション"), false);
    gdi::drawStaticText(c, u.at(7, 9, 52, 8, cl), f, sj("●再生順(&N):"), false);
    gdi::drawStaticText(c, u.at(7, 27, 54, 8, cl), f, sj("●表示位置(&L):"), false);
    gdi::drawStaticText(c, u.at(7, 43, 54, 8, cl), f, sj("●音量(&V):"), false);
    // The list reaches down to unit 57, across the second combo box at 25 and the scroll bar at
    // 43, so it has to be drawn after them.
    if (listOpen) {
        const std::string a = sj("順番に表示"), b = sj("ランダム");
        // The views point into `a` and `b`, which must therefore live until the list is drawn.
        const std::array<std::string_view, 2> items{a, b};
        // Starting one pixel above the field's bottom makes the list and the field share a border
        // row.
        gdi::drawComboList(c, {order.left, orderField.bottom - 1, order.right, order.bottom}, f, items, 0);
    }
    return fb;
}

// Puts three things on one black 640 by 480 screen: the password dialog, its open system menu and
// a message box. Later drawings go over earlier ones, so the order decides what is visible. All of
// them are laid out with the system font, unlike the settings dialog.
host::Framebuffer passwordDialogs() {
    const gdi::Font& sys = *test::systemFont();
    const Units u{sys.baseUnits()};
    host::Framebuffer fb = test::filled(640, 480, 0x000000);
    const gdi::Canvas c(fb);

    // The password-entry dialog, 185 x 96.
    const gdi::Size client{185 * u.base.cx / 4, 96 * u.base.cy / 8};
    const gdi::Size size = gdi::dialogWindowSize(client, true);
    const Rect window = gdi::rectXYWH(50 * u.base.cx / 4, 40 * u.base.cy / 8, size.cx, size.cy);
    const Rect cl = gdi::dialogClientRect(window, true);
    c.fill(cl, color::Window);
    gdi::drawDialogFrame(c, window, sys, "", {.active = false, .sysMenu = true});
    // Only the corner of the rectangle is used here; the 32 by 32 size does not scale the icon.
    gdi::drawIcon(c, u.at(8, 3, 32, 32, cl).left, u.at(8, 3, 32, 32, cl).top,
                  gdi::stockIcon(gdi::StockIcon::Movie));
    gdi::drawStaticText(c, u.at(36, 5, 145, 42, cl), sys,
                        sj("このスクリーン セーバーはパスワードによりプロテクトされています。Windows画面に戻るには、"
                           "このスクリーン セーバーのパスワードを入力しなければなりません。"),
                        false);
    gdi::drawStaticText(c, u.at(36, 58, 45, 8, cl), sys, sj("パスワード:"), false);
    gdi::drawEdit(c, u.at(85, 55, 80, 14, cl), sys, "abc", {.password = true, .caretVisible = true, .caret = 3});
    gdi::drawPushButton(c, u.at(47, 76, 40, 14, cl), sys, "OK", {.isDefault = true});
    gdi::drawPushButton(c, u.at(110, 76, 40, 14, cl), sys, sj("ｷｬﾝｾﾙ"), {});

    // The system menu of the dialog, open.
    const std::string move = sj("移動(&M)"), close = sj("閉じる(&C)\tAlt+F4");
    const std::array<gdi::MenuItem, 2> menu{{{move}, {close, true}}};
    const Rect box = gdi::sysMenuBoxRect(window);
    // The menu opens just below the system menu box of the dialog's caption, so it follows the
    // dialog if that is moved.
    const gdi::MenuLayout ml = gdi::layoutMenu(sys, box.left, box.bottom + 1, menu);
    gdi::drawMenu(c, ml, sys, menu, 0);

    // A message box with the hand icon over it.
    const std::string text =
        sj("新しいパスワードと再入力した新しいパスワードが一致していません。\n\n入力し直してください。");
    const std::string caption = sj("パスワード変更");
    // The client size comes from the text, the icon, the single button and the caption, so the
    // outer window can be sized and centred only after this step.
    const gdi::MessageBoxLayout l = gdi::layoutMessageBox(sys, text, true, 1, caption, 640);
    const gdi::Size ms = gdi::dialogWindowSize(l.client, true);
    const Rect mw = gdi::rectXYWH((640 - ms.cx) / 2, 250, ms.cx, ms.cy);
    const Rect mc = gdi::dialogClientRect(mw, true);
    c.fill(mc, color::Window);
    gdi::drawDialogFrame(c, mw, sys, caption, {.active = true, .sysMenu = true});
    gdi::drawIcon(c, mc.left + l.icon.left, mc.top + l.icon.top, gdi::stockIcon(gdi::StockIcon::Hand));
    // The layout's rectangles count from the client area's corner, so each has to be shifted by
    // `mc` before drawing.
    gdi::drawStaticText(c, l.text.offset(mc.left, mc.top), sys, text, false, color::Window, false);
    gdi::drawPushButton(c, l.buttons[0].offset(mc.left, mc.top), sys, "OK", {.isDefault = true, .focused = true});
    return fb;
}

// Icons start at 8, 48, 88, 128, 168 and 208. A 32 pixel icon leaves a gap of 8 between
// neighbours, and the last one ends at 240, 8 short of the width of 248. The cast relies on the
// values 0 to 5 all being stock icons.
host::Framebuffer iconSheet() {
    host::Framebuffer fb = test::filled(6 * 40 + 8, 48, color::Window);
    for (int i = 0; i < 6; ++i) gdi::drawIcon(gdi::Canvas(fb), 8 + i * 40, 8, gdi::stockIcon(gdi::StockIcon(i)));
    return fb;
}

TEST(DrawSamples, DialogsAreDrawnRepeatably) {
    const std::pair<const char*, host::Framebuffer (*)()> samples[] = {
        {"configure.png", [] { return configureDialog(false); }},
        {"configure-list.png", [] { return configureDialog(true); }},
        {"password.png", passwordDialogs},
        {"icons.png", iconSheet},
    };
    for (const auto& [name, draw] : samples) {
        // Drawing twice in a row catches state that one drawing leaves behind for the next. The
        // comparison does not stop the test, so a sample is written even when the two differ.
        const host::Framebuffer a = draw(), b = draw();
        EXPECT_EQ(a.pixels, b.pixels) << name;
        test::writeSample(a, name);
    }
}

}  // namespace
}  // namespace qms
