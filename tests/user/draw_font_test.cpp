// SPDX-License-Identifier: GPL-3.0-or-later
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/test_host.h"
#include "user/draw_util.h"
#include "win/gdi/font.h"
#include "win/kernel/cp932.h"

namespace qms {

namespace gdi = win::gdi;
namespace cp932 = win::cp932;

namespace {

using gdi::Rect;
using gdi::Size;
using test::systemFont;

// CP932 bytes of a few characters, spelled out so the tests do not depend
// on the converter.
constexpr const char* kA = "\x82\xa0";      // あ
constexpr const char* kI = "\x82\xa2";      // い
constexpr const char* kU = "\x82\xa4";      // う
constexpr const char* kE = "\x82\xa6";      // え
constexpr const char* kO = "\x82\xa8";      // お
constexpr const char* kMaru = "\x81\x42";   // 。 (never starts a line)
constexpr const char* kKakko = "\x81\x75";  // 「 (never ends a line)
constexpr const char* kSo = "\x83\x5c";     // ソ: trail byte 0x5C
constexpr const char* kKanaA = "\xb1";      // ｱ half-width

std::string cat(std::initializer_list<std::string_view> parts) {
    std::string s;
    for (auto p : parts) s += p;
    return s;
}

TEST(DrawFont, CellsOfTheSystemAndDialogFonts) {
    const auto& sys = systemFont();
    ASSERT_TRUE(sys);
    EXPECT_FALSE(sys->file().empty());
    EXPECT_EQ(sys->height(), 16);
    EXPECT_EQ(sys->charWidth(), 8);
    EXPECT_EQ(sys->baseUnits(), (Size{8, 16}));
    EXPECT_GT(sys->ascent(), 8);
    EXPECT_LT(sys->ascent(), 16);

    // 10 points at 96 dpi: a 13-pixel cell, 7-pixel half-width and 13-pixel
    // full-width characters, so that a label like "●表示位置(L):" fits the
    // 54 dialog units its template gives it.
    const auto& dlg = test::dialogFont();
    ASSERT_TRUE(dlg);
    EXPECT_EQ(dlg->height(), 13);
    EXPECT_EQ(dlg->baseUnits(), (Size{7, 13}));
    EXPECT_EQ(dlg->maxCharWidth(), 13);
    const std::string label = cp932::fromUtf8("●表示位置(L):");
    EXPECT_EQ(dlg->measure(label).cx, 5 * 13 + 4 * 7);
    EXPECT_EQ(dlg->wrap(label, 54 * 7 / 4).size(), 1u);

    for (auto [points, height] : {std::pair{8, 11}, {9, 12}, {10, 13}, {12, 16}, {14, 19}})
        EXPECT_EQ(gdi::Font::heightForPoints(points), height) << points << " pt";
}

TEST(DrawFont, OpenRefusesImpossibleCells) {
    for (int height : {0, -5, 201}) {
        const auto font = gdi::Font::open(height);
        ASSERT_FALSE(font) << height;
        EXPECT_NE(font.error().find(std::to_string(height) + "-pixel cell"), std::string::npos) << font.error();
    }
}

// A machine without any Japanese font: a readable reason, no crash. Run in
// a child process, since it points fontconfig at an empty configuration.
TEST(DrawFontDeathTest, NoJapaneseFontGivesAReadableError) {
    test::TempDir dir;
    const std::string conf = dir.write("fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n").string();
    EXPECT_EXIT(
        {
            setenv("FONTCONFIG_FILE", conf.c_str(), 1);
            FcInitReinitialize();
            const auto font = gdi::Font::open(16);
            if (font) std::exit(1);
            fprintf(stderr, "%s\n", font.error().c_str());
            std::exit(0);
        },
        testing::ExitedWithCode(0), "no Japanese font found.*fonts-ipafont-gothic");
}

TEST(DrawFont, ExtentsCountHalfAndFullWidthCells) {
    const auto& f = systemFont();
    ASSERT_TRUE(f);
    struct Case {
        std::string text;
        int cx;
    } cases[] = {
        {"", 0},
        {"A", 8},
        {"ABC", 24},
        {kA, 16},
        {cat({kA, kI, kU}), 48},
        {kKanaA, 8},
        {cat({"A", kSo, "B"}), 32},  // 0x5C trail byte is not a character of its own
        {"\x82", 8},                 // a lone lead byte at the end: one cell
        {cat({"a\tb"}), 24},         // control characters take a cell
    };
    for (const Case& c : cases) EXPECT_EQ(f->measure(c.text), (Size{c.cx, 16})) << c.text;
    EXPECT_EQ(f->offsetOf(cat({"A", kA, "B"}), 1), 8);
    EXPECT_EQ(f->offsetOf(cat({"A", kA, "B"}), 3), 24);
}

TEST(DrawFont, DrawingIsDeterministicAcrossFonts) {
    const std::string text = cp932::fromUtf8("Quellmoor Saver[Movie]の設定 ﾊﾟｽﾜｰﾄﾞ");
    host::Framebuffer a(400, 40), b(400, 40);
    systemFont()->draw(gdi::Canvas(a), 3, 5, text, 0x000000, 0xFFFFFF);
    auto other = test::openFont(16);  // a second face, its own glyph cache
    ASSERT_TRUE(other);
    other->draw(gdi::Canvas(b), 3, 5, text, 0x000000, 0xFFFFFF);
    EXPECT_EQ(a.pixels, b.pixels);
    // Drawn again from the cache: the same pixels.
    systemFont()->draw(gdi::Canvas(b), 3, 5, text, 0x000000, 0xFFFFFF);
    EXPECT_EQ(a.pixels, b.pixels);
    // Ink is there, and inside the text's cells only.
    const Size s = systemFont()->measure(text);
    EXPECT_GT(test::countColor(a, gdi::rectXYWH(3, 5, s.cx, s.cy), 0x000000), 100);
    EXPECT_EQ(test::changedOutside(a, gdi::rectXYWH(3, 5, s.cx, s.cy), 0), 0);
}

TEST(DrawFont, OpaqueBackgroundFillsTheCellsExactly) {
    auto fb = test::filled(100, 40, 0x123456);
    const Rect cells = gdi::rectXYWH(10, 7, 8 * 4, 16);
    systemFont()->draw(gdi::Canvas(fb), 10, 7, cat({"i", kA, " "}), 0x000000, 0xFFFFFF);
    EXPECT_EQ(test::changedOutside(fb, cells, 0x123456), 0);
    EXPECT_EQ(test::countColor(fb, cells, 0x123456), 0);
    EXPECT_GT(test::countColor(fb, cells, 0x000000), 0);
    EXPECT_EQ(test::countColor(fb, cells, 0xFFFFFF) + test::countColor(fb, cells, 0x000000), cells.width() * 16);
}

TEST(DrawFont, TextStaysInsideTheClipAndTheScreen) {
    const std::string text = cat({"WWWW", kA, kI, kU, kE, kO, "MMMM"});
    const Rect clip{20, 10, 61, 19};
    // Positions inside, across the clip's edges and off the screen.
    for (auto [x, y] : {std::pair{22, 8}, {-30, -5}, {55, 15}, {-200, 0}, {75, 30}, {10, -12}}) {
        auto fb = test::filled(80, 32, 0x777777);
        systemFont()->draw(gdi::Canvas(fb, clip), x, y, text, 0xFF0000, 0x00FF00);
        EXPECT_EQ(test::changedOutside(fb, clip, 0x777777), 0) << x << "," << y;
    }
    // Text crossing the screen's corner: nothing written off it, no crash.
    auto fb = test::filled(30, 20, 0);
    systemFont()->draw(gdi::Canvas(fb), 20, 12, text, 0xFFFFFF, 0x808080);
    EXPECT_GT(test::countColor(fb, {20, 12, 30, 20}, 0x808080), 0);
    EXPECT_EQ(test::changedOutside(fb, {20, 12, 30, 20}, 0), 0);
}

TEST(DrawFont, LabelsResolveAmpersands) {
    struct Case {
        std::string label, text;
        size_t underline;
        uint8_t mnemonic;
    } cases[] = {
        {"&OK", "OK", 0, 'O'},
        {"&ok", "ok", 0, 'O'},
        {"a&&b", "a&b", gdi::Label::npos, 0},
        {"&&&x", "&x", 1, 'X'},
        {"trail&", "trail", gdi::Label::npos, 0},
        {"&a&b", "ab", 0, 'A'},  // only the first mark counts
        {"none", "none", gdi::Label::npos, 0},
        {cat({"(", "&", kKanaA, ")"}), cat({"(", kKanaA, ")"}), 1, 0xB1},
        {cat({"&", kA}), kA, 0, 0},  // a double-byte character is no mnemonic
        {cat({kSo, "(&R)"}), cat({kSo, "(R)"}), 3, 'R'},
        {cp932::fromUtf8("ﾊﾟｽﾜｰﾄﾞの設定(&S)..."), cp932::fromUtf8("ﾊﾟｽﾜｰﾄﾞの設定(S)..."), 14, 'S'},
    };
    for (const Case& c : cases) {
        const gdi::Label l = gdi::parseLabel(c.label);
        EXPECT_EQ(l.text, c.text) << c.label;
        EXPECT_EQ(l.underline, c.underline) << c.label;
        EXPECT_EQ(gdi::mnemonicOf(c.label), c.mnemonic) << c.label;
    }
}

TEST(DrawFont, MnemonicIsUnderlined) {
    const auto& f = systemFont();
    auto plain = test::filled(60, 20, 0xFFFFFF), marked = test::filled(60, 20, 0xFFFFFF);
    EXPECT_EQ(f->drawLabel(gdi::Canvas(plain), 0, 0, "OK", 0), 16);
    EXPECT_EQ(f->drawLabel(gdi::Canvas(marked), 0, 0, "O&K", 0), 16);
    EXPECT_EQ(f->measureLabel("O&K"), (Size{16, 16}));
    // The underline row under K, and only there, differs.
    const int row = std::min(f->ascent() + 1, 15);
    for (int x = 8; x < 16; ++x) EXPECT_EQ(marked.at(x, row), 0u) << x;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 60; ++x)
            if (!(y == row && x >= 8 && x < 16)) {
                EXPECT_EQ(marked.at(x, y), plain.at(x, y)) << x << "," << y;
            }
}

TEST(DrawFont, WrapBreaksAtSpacesBetweenJapaneseAndAtNewlines) {
    const auto& f = systemFont();
    using Lines = std::vector<std::string>;
    struct Case {
        std::string text;
        int cells;  // width in half-width cells
        Lines lines;
    } cases[] = {
        {"hello world", 8, {"hello", "world"}},
        {"hello world", 11, {"hello world"}},
        {"a b  c", 3, {"a b", "c"}},
        {"a\nb", 10, {"a", "b"}},
        {"a\r\nb", 10, {"a", "b"}},
        {"a\n\nb", 10, {"a", "", "b"}},
        {"", 10, {""}},
        {"abcdefghij", 4, {"abcd", "efgh", "ij"}},  // no place to break: split the word
        {cat({kA, kI, kU, kE, kO}), 6, {cat({kA, kI, kU}), cat({kE, kO})}},
        {cat({kA, kI}), 3, {kA, kI}},                         // never half a character
        {cat({kSo, kSo, kSo}), 5, {cat({kSo, kSo}), kSo}},    // 0x5C trail bytes kept whole
        {cat({kA, kI, kMaru}), 5, {kA, cat({kI, kMaru})}},    // 。 stays with the character before
        {cat({kA, kKakko, kI}), 5, {kA, cat({kKakko, kI})}},  // 「 stays with the character after
        {cat({"ab", kA, "cd"}), 4, {cat({"ab", kA}), "cd"}},  // Japanese breaks on either side
        {"x", 0, {"x"}},                                      // narrower than a character: one character a line
    };
    for (const Case& c : cases) {
        const auto got = f->wrap(c.text, c.cells * 8);
        EXPECT_EQ(Lines(got.begin(), got.end()), c.lines) << c.text << " in " << c.cells;
        for (auto line : got) EXPECT_LE(f->measure(line).cx, std::max(8 * 2, c.cells * 8)) << c.text;
    }
    EXPECT_EQ(f->measureWrapped("hello world", 64), (Size{40, 32}));
    EXPECT_EQ(f->measureWrapped("&hello world", 64, true), (Size{40, 32}));
}

TEST(DrawFont, WrappedTextIsClippedToItsBox) {
    const auto& f = systemFont();
    auto fb = test::filled(200, 100, 0xFFFFFF);
    const Rect box{10, 10, 90, 40};  // room for one line and a part
    const std::string text =
        cp932::fromUtf8("パスワードが正しくありません。\nパスワードをもう一度入力してください。");
    EXPECT_EQ(f->drawWrapped(gdi::Canvas(fb), box, text, 0x000000), 16 * int(f->wrap(text, 80).size()));
    EXPECT_EQ(test::changedOutside(fb, box, 0xFFFFFF), 0);
    EXPECT_GT(test::countColor(fb, {10, 26, 90, 40}, 0), 0);  // the second line shows in part
    test::writeSample(fb, "font-wrapped.png");
}

TEST(DrawFont, WrappedMnemonicIsUnderlinedOnItsLine) {
    const auto& f = systemFont();
    auto fb = test::filled(100, 60, 0xFFFFFF);
    f->drawWrapped(gdi::Canvas(fb), {0, 0, 40, 60}, "aaa b&c", 0, true);  // "aaa" / "bc"
    const int row = 16 + std::min(f->ascent() + 1, 15);
    for (int x = 8; x < 16; ++x) EXPECT_EQ(fb.at(x, row), 0u) << x;
    EXPECT_EQ(test::countColor(fb, {0, row, 8, row + 1}, 0), 0);  // b is not underlined
    EXPECT_EQ(test::countColor(fb, {0, 15, 40, 16}, 0), 0);       // nor anything on the first line
}

}  // namespace
}  // namespace qms
