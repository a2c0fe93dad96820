// SPDX-License-Identifier: GPL-3.0-or-later
// The program's resources in each interface language: the string table's
// names the same in both, its texts in the language; the dialog templates
// the same controls at the same places with the same mnemonics, their
// English texts fitting the controls.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "res/dialogs.h"
#include "res/qmsaver.h"
#include "res/resources.h"
#include "support/test_host.h"
#include "win/gdi/font.h"
#include "win/gdi/label.h"
#include "win/gdi/look.h"
#include "win/kernel/language.h"
#include "win/user/dialog.h"
#include "win/user/user.h"
#include "win/win16.h"

namespace {

using qms::win::kernel::Language;

std::string loaded(UINT id) {
    char buf[512];
    LoadString(0, id, buf, sizeof buf);
    return buf;
}

bool isAscii(const std::string& s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

// The names the program stores and finds things by, as CP932 bytes: the
// same in every language.
struct NameCase {
    UINT id;
    const char* bytes;
};
const NameCase kNames[] = {
    {1000, "PWProtected"},
    {1001, "control.ini"},
    {1002, "Screen Saver"},
    {1003, "\x83\x70\x83\x58\x83\x8F\x81\x5B\x83\x68"},  // パスワード
    {1007, "ScreenSaver.QuellMoor Movie"},
    {1009, "control.hlp"},
    {1010, "\x83\x82\x81\x5B\x83\x68"},          // モード
    {1011, "\x83\x58\x83\x73\x81\x5B\x83\x68"},  // スピード
    {1012, "\x95\x5C\x8E\xA6\x8F\x87"},          // 表示順
    {1013, "\x95\x5C\x8E\xA6\x88\xCA\x92\x75"},  // 表示位置
    {1014, "\x8D\xC4\x90\xB6\x89\xB9\x97\xCA"},  // 再生音量
    {1015, "MovieNo"},
};

// The texts the user reads: in Japanese, the bytes the program showed
// before they were strings of the table (for the fixed texts) or the
// table's own; in English, any ASCII text that differs.
struct TextCase {
    UINT id;
    const char* japanese;  // CP932; nullptr: only checked to differ in English
};
const TextCase kTexts[] = {
    {1004, nullptr},
    {1005, "\x83\x70\x83\x58\x83\x8F\x81\x5B\x83\x68\x95\xCF\x8D\x58"},  // パスワード変更
    {1006, nullptr},
    {1008, nullptr},
    {IDS_INORDER, "\x8F\x87\x94\xD4\x82\xC9\x95\x5C\x8E\xA6"},
    {IDS_RANDOM, "\x83\x89\x83\x93\x83\x5F\x83\x80"},
    {IDS_CENTRE, "\x89\xE6\x96\xCA\x92\x86\x89\x9B"},
    {IDS_QUARTER, "\x8E\x6C\x95\xAA\x8A\x84"},
    {IDS_DOUBLE, "\x83\x5F\x83\x75\x83\x8B\x83\x54\x83\x43\x83\x59"},
    {IDS_WHOLESCREEN, "\x91\x53\x89\xE6\x96\xCA"},  // 全画面
    {IDS_WRITEFAILED,
     "\x90\xDD\x92\xE8\x83\x74\x83\x40\x83\x43\x83\x8B\x20\x25\x73\x20\x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82"
     "\xDC"
     "\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD\x81\x42\x0A\x0A\x97\x9D\x97\x52\x3A\x20\x25\x73\x0A\x0A\x95\xCF\x8D"
     "\x58"
     "\x82\xCD\x95\xDB\x91\xB6\x82\xB3\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1\x81\x42"},
    {IDS_NOTPERMITTED,
     "\x8F\x91\x82\xAB\x8D\x9E\x82\xDD\x82\xAA\x8B\x96\x89\xC2\x82\xB3\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82"
     "\xF1\x81\x42"},
    {IDS_DISKFULL,
     "\x83\x66\x83\x42\x83\x58\x83\x4E\x82\xC9\x8B\xF3\x82\xAB\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81"
     "\x42"},
    {IDS_ISFOLDER,
     "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xC5\x82\xCD\x82\xC8\x82\xAD\x83\x74\x83\x48\x83\x8B\x83\x5F\x81\x5B\x82"
     "\xC5\x82\xB7\x81\x42"},
    {IDS_NOTLOCKED,
     "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x83\x8D\x83\x62\x83\x4E\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x81"
     "\x42"},
    {IDS_NOFOLDER,
     "\x83\x74\x83\x48\x83\x8B\x83\x5F\x81\x5B\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81"
     "\x42"},
    {IDS_WRITEERROR,
     "\x8F\x91\x82\xAB\x8D\x9E\x82\xDD\x92\x86\x82\xC9\x83\x47\x83\x89\x81\x5B\x82\xAA\x94\xAD\x90\xB6\x82\xB5\x82"
     "\xDC\x82\xB5\x82\xBD\x81\x42"},
    {IDS_NOTOOLBOX,
     "QuickTime for Windows \x82\xf0\x8f\x89\x8a\xfa\x89\xbb\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\x81\x42\n"
     "QuickTime for Windows(16Bit\x94\xc5)\x82\xaa\x83\x43\x83\x93\x83\x58\x83\x67\x81\x5b\x83\x8b\x82\xb3\x82\xea"
     "\x82\xc4\x82\xa2\x82\xc8\x82\xa2\x89\xc2\x94\x5c\x90\xab\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb7\x81\x42"},
    {IDS_NOMOVIES,
     "QuickTime for Windows \x82\xf0\x8f\x89\x8a\xfa\x89\xbb\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\x81\x42"},
};

// The string table as registered in `language`, by id.
std::map<UINT, std::string> table(Language language) {
    qms::test::TestWorld w;
    qms::win::kernel::setLanguage(language);
    RegisterStringTable();
    std::map<UINT, std::string> out;
    for (const NameCase& c : kNames) out[c.id] = loaded(c.id);
    for (const TextCase& c : kTexts) out[c.id] = loaded(c.id);
    return out;
}

}  // namespace

TEST(StringTableLanguages, NamesStayAndTextsFollowTheLanguage) {
    auto ja = table(Language::Japanese);
    auto en = table(Language::English);
    for (const NameCase& c : kNames) {
        SCOPED_TRACE("name " + std::to_string(c.id));
        EXPECT_EQ(ja[c.id], c.bytes);
        EXPECT_EQ(en[c.id], c.bytes) << "a name the program stores or finds by changed with the language";
    }
    for (const TextCase& c : kTexts) {
        SCOPED_TRACE("text " + std::to_string(c.id));
        if (c.japanese) {
            EXPECT_EQ(ja[c.id], c.japanese);
        }
        EXPECT_FALSE(ja[c.id].empty());
        EXPECT_FALSE(en[c.id].empty());
        EXPECT_NE(en[c.id], ja[c.id]) << "no English text";
        EXPECT_TRUE(isAscii(en[c.id])) << "the English text still holds Japanese: " << en[c.id];
    }
    // The notice's format takes the file's name, then the reason, in both.
    for (auto* t : {&ja, &en}) {
        const std::string& format = (*t)[IDS_WRITEFAILED];
        size_t first = format.find('%');
        ASSERT_NE(first, std::string::npos);
        EXPECT_EQ(format.substr(first, 2), "%s");
        size_t second = format.find('%', first + 1);
        ASSERT_NE(second, std::string::npos);
        EXPECT_EQ(format.substr(second, 2), "%s");
        EXPECT_EQ(format.find('%', second + 1), std::string::npos);
    }
}

namespace {

// What a dialog of a template shows: its size, and each control's place,
// class, style, mnemonics and text.
struct ControlSeen {
    WORD id;
    std::string cls;
    DWORD style;
    RECT rect;  // in the dialog's client area
    uint8_t mnemonic, kanaMnemonic;
    std::string text;
};
struct DialogSeen {
    RECT window{};
    std::string caption;
    std::vector<ControlSeen> controls;
    std::vector<std::string> misfits;  // the texts that do not fit their control
};

bool sameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

DialogSeen g_seen;

// Whether a control's text fits the room its control gives it, as the
// controls draw it.
std::string misfit(const qms::win::gdi::Font& font, const ControlSeen& c) {
    namespace gdi = qms::win::gdi;
    int width = c.rect.right - c.rect.left, height = c.rect.bottom - c.rect.top;
    if (c.text.empty()) return "";
    std::string why;
    DWORD type = c.style & 0x0F;
    bool button = c.cls == "button";
    if (button && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON)) {
        if (font.measureLabel(c.text).cx > width - 6) why = "wider than the button's face";
    } else if (button && type == BS_AUTOCHECKBOX) {
        if (gdi::kCheckBoxSize + 4 + font.measureLabel(c.text).cx > width) why = "wider than the check box";
    } else if (button && type == BS_GROUPBOX) {
        if (font.charWidth() + font.measureLabel(c.text).cx > width - 1) why = "wider than the group box";
    } else if (c.cls == "static" && (c.style & 0x0F) == SS_LEFT) {
        auto s = font.measureWrapped(c.text, width, true);
        if (s.cy > height || s.cx > width) why = "more lines than the static holds";
    }
    return why.empty() ? "" : "control " + std::to_string(c.id) + " \"" + c.text + "\": " + why;
}

BOOL recordDialog(HWND dlg, UINT msg, WPARAM, LPARAM) {
    if (msg != WM_INITDIALOG) return FALSE;
    auto& w = qms::win::user::get(dlg);
    g_seen.window = w.rect;
    g_seen.caption = w.text;
    auto font = qms::win::user::dialogFontOf(dlg);
    for (HWND h : w.children) {
        auto& c = qms::win::user::get(h);
        ControlSeen s{c.id, c.cls->name, c.style, c.rect, qms::win::gdi::mnemonicOf(c.text), c.kanaMnemonic, c.text};
        OffsetRect(&s.rect, -w.rect.left, -w.rect.top);
        g_seen.controls.push_back(s);
        if (font) {
            std::string why = misfit(*font, s);
            if (!why.empty()) g_seen.misfits.push_back(why);
        }
    }
    EndDialog(dlg, 0);
    return TRUE;
}

DialogSeen openDialog(Language language, UINT id) {
    qms::test::TestWorld w;
    qms::win::kernel::setLanguage(language);
    RegisterDialogTemplates();
    g_seen = {};
    DialogBox(0x0100, MAKEINTRESOURCE(id), 0, DLGPROC(recordDialog));
    return g_seen;
}

}  // namespace

TEST(DialogTemplateLanguages, EnglishHasTheSameControlsPlacesAndMnemonicsWithTextsThatFit) {
    for (UINT id : {IDD_CHANGEPASSWORD, IDD_GETPASSWORD, IDD_INVALIDPASSWORD, IDD_CONFIGURE}) {
        SCOPED_TRACE("template " + std::to_string(id));
        DialogSeen ja = openDialog(Language::Japanese, id);
        DialogSeen en = openDialog(Language::English, id);
        ASSERT_FALSE(ja.controls.empty());
        EXPECT_TRUE(sameRect(ja.window, en.window)) << "the dialog's size or place";
        EXPECT_NE(ja.caption, en.caption);
        EXPECT_TRUE(isAscii(en.caption)) << en.caption;
        ASSERT_EQ(ja.controls.size(), en.controls.size());
        // Measured with the dialog's own font, as its controls draw.
        EXPECT_TRUE(en.misfits.empty()) << ::testing::PrintToString(en.misfits);
        for (size_t i = 0; i < ja.controls.size(); ++i) {
            const ControlSeen& a = ja.controls[i];
            const ControlSeen& b = en.controls[i];
            SCOPED_TRACE("control " + std::to_string(i) + " id " + std::to_string(a.id));
            EXPECT_EQ(a.id, b.id);
            EXPECT_EQ(a.cls, b.cls);
            EXPECT_EQ(a.style, b.style);
            EXPECT_TRUE(sameRect(a.rect, b.rect)) << "moved or resized";
            EXPECT_EQ(a.mnemonic, b.mnemonic) << "the same key must do the same: " << a.text << " / " << b.text;
            EXPECT_EQ(a.kanaMnemonic, b.kanaMnemonic);
            EXPECT_EQ(a.text.empty(), b.text.empty());
            if (a.text.empty() || a.text == "OK" || a.text == "&OK") continue;
            EXPECT_NE(a.text, b.text) << "no English text";
            EXPECT_TRUE(isAscii(b.text)) << "the English text still holds Japanese: " << b.text;
        }
    }
}
