// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog templates of the program, in dialog units, with their texts in
// Japanese (the original); the English ones stand in the table below. The
// English templates are the same templates (the same controls at the same
// places, the same mnemonics) with the texts of the table.
#include "res/dialogs.h"

#include <cstring>

#include "res/qmsaver.h"
#include "win/kernel/language.h"
#include "win/user/dialog.h"

using qms::win::user::DialogItem;
using qms::win::user::DialogTemplate;

namespace {

struct EnglishText {
    const char* japanese;
    const char* english;
};

// The English of each text of the templates, by its Japanese. A mnemonic
// keeps its letter, and the kana one beside it stays, so that the same keys
// do the same in both languages.
const EnglishText kEnglish[] = {
    {"OK", "OK"},
    {"&OK", "&OK"},
    {"ｷｬﾝｾﾙ", "Cancel"},
    // IDD_CHANGEPASSWORD
    {"パスワードの設定", "Set Password"},
    {"古いパスワード(&O):", "&Old Password:"},
    {"新しいパスワード(&N):", "&New Password:"},
    {"新しいパスワードの再入力(&R):", "&Retype New Password:"},
    {"ﾍﾙﾌﾟ(&H)", "&Help"},
    // IDD_GETPASSWORD and IDD_INVALIDPASSWORD (their caption is the saver's name, set when they open)
    {"<スクリーン セーバーの名前>", "<Screen Saver Name>"},
    {"このスクリーン セーバーはパスワードによりプロテクトされています。"
     "Windows画面に戻るには、このスクリーン セーバーのパスワードを入力しなければなりません。",
     "This screen saver is protected by a password. "
     "To return to Windows, you must type the password of this screen saver."},
    {"パスワード:", "Password:"},
    {"パスワードが正しくありません。\nパスワードをもう一度入力してください。",
     "The password is not correct.\nPlease type the password again."},
    // IDD_CONFIGURE
    {"Quellmoor Saver[Movie]の設定", "Quellmoor Saver[Movie] Setup"},
    {"パスワードを使用(&R)", "&Require Password"},
    {"ﾊﾟｽﾜｰﾄﾞの設定(&S)...", "&Set Password..."},
    {"パスワード オプション", "Password Options"},
    {"●再生順(&N):", "Seque&nce:"},
    {"●表示位置(&L):", "&Location:"},
    {"●音量(&V):", "&Volume:"},
};

// A text of a template in the interface language.
const char* InLanguage(const char* text)
{
    if (!text || !*text || qms::win::kernel::language() != qms::win::kernel::Language::English)
        return text;
    for (const EnglishText& e : kEnglish)
        if (std::strcmp(e.japanese, text) == 0)
            return e.english;
    return text;
}

// Registers template `id` with its texts in the interface language.
void RegisterTemplate(UINT id, DialogTemplate t)
{
    t.caption = InLanguage(t.caption);
    for (DialogItem& item : t.items)
        item.text = InLanguage(item.text);
    qms::win::user::registerDialogTemplate(id, t);
}

}  // namespace

void RegisterDialogTemplates()
{
    // The password dialogs: modal frames with a system menu, in the system font.
    const DWORD dwPasswordDialog = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    const DWORD dwPasswordField = ES_LEFT | ES_PASSWORD | WS_BORDER | WS_TABSTOP;

    // The change-password dialog.
    RegisterTemplate(IDD_CHANGEPASSWORD, DialogTemplate{
        dwPasswordDialog, 12, 19, 206, 83, "パスワードの設定", nullptr, 0,
        {
            {IDC_OLDPWLABEL, "static", SS_LEFT | WS_GROUP, 5, 6, 110, 9, "古いパスワード(&O):"},
            {IDC_OLDPW, "edit", dwPasswordField, 118, 4, 80, 13, ""},
            {IDC_NEWPWLABEL, "static", SS_LEFT | WS_GROUP, 5, 23, 110, 9, "新しいパスワード(&N):"},
            {IDC_NEWPW, "edit", dwPasswordField, 118, 21, 80, 13, ""},
            {IDC_RETYPEPWLABEL, "static", SS_LEFT | WS_GROUP, 5, 41, 110, 9, "新しいパスワードの再入力(&R):"},
            {IDC_RETYPEPW, "edit", dwPasswordField, 118, 39, 80, 13, ""},
            {IDOK, "button", BS_DEFPUSHBUTTON | WS_TABSTOP, 27, 62, 40, 14, "OK"},
            {IDC_PWHELP, "button", BS_PUSHBUTTON | WS_TABSTOP, 83, 62, 40, 14, "ﾍﾙﾌﾟ(&H)"},
            {IDCANCEL, "button", BS_PUSHBUTTON | WS_TABSTOP, 139, 62, 40, 14, "ｷｬﾝｾﾙ"},
        }});

    // The password-entry dialog over the running saver.
    RegisterTemplate(IDD_GETPASSWORD, DialogTemplate{
        dwPasswordDialog, 50, 40, 185, 96, "<スクリーン セーバーの名前>", nullptr, 0,
        {
            {-1, "static", SS_LEFT | WS_GROUP, 36, 5, 145, 42,
             "このスクリーン セーバーはパスワードによりプロテクトされています。"
             "Windows画面に戻るには、このスクリーン セーバーのパスワードを入力しなければなりません。"},
            {IDC_PWLABEL, "static", SS_LEFT | WS_GROUP, 36, 58, 45, 8, "パスワード:"},
            {IDC_PW, "edit", dwPasswordField, 85, 55, 80, 14, ""},
            {IDOK, "button", BS_DEFPUSHBUTTON | WS_TABSTOP, 47, 76, 40, 14, "OK"},
            {IDCANCEL, "button", BS_PUSHBUTTON | WS_TABSTOP, 110, 76, 40, 14, "ｷｬﾝｾﾙ"},
            {IDC_PWICON, "static", SS_ICON, 8, 3, 32, 32, ""},
        }});

    // The invalid-password notice.
    RegisterTemplate(IDD_INVALIDPASSWORD, DialogTemplate{
        dwPasswordDialog, 8, 16, 169, 57, "<スクリーン セーバーの名前>", nullptr, 0,
        {
            {IDC_PWICON, "static", SS_ICON, 3, 3, 0, 0, ""},
            {-1, "static", SS_LEFT | WS_GROUP, 27, 8, 125, 24,
             "パスワードが正しくありません。\nパスワードをもう一度入力してください。"},
            {IDOK, "button", BS_DEFPUSHBUTTON | WS_TABSTOP, 65, 39, 40, 14, "OK"},
        }});

    // The configure dialog.
    RegisterTemplate(IDD_CONFIGURE, DialogTemplate{
        WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_MODALFRAME | DS_SETFONT, 34, 32, 183, 111,
        "Quellmoor Saver[Movie]の設定", "ＭＳ ゴシック", 10,
        {
            {IDOK, "button", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 142, 6, 35, 14, "&OK"},
            {IDCANCEL, "button", BS_PUSHBUTTON | WS_TABSTOP, 142, 23, 35, 14, "ｷｬﾝｾﾙ"},
            // Each label just before the control it names: its mnemonic
            // moves the focus to the next tab stop, that control.
            {-1, "static", SS_LEFT | WS_GROUP, 7, 9, 52, 8, "●再生順(&N):"},
            {IDC_ORDER, "combobox", CBS_DROPDOWNLIST | CBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP, 64, 7, 71, 50, ""},
            {-1, "static", SS_LEFT | WS_GROUP, 7, 27, 54, 8, "●表示位置(&L):"},
            {IDC_PLACEMENT, "combobox", CBS_DROPDOWNLIST | CBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP, 64, 25, 71, 50, ""},
            {-1, "static", SS_LEFT | WS_GROUP, 7, 43, 54, 8, "●音量(&V):"},
            {IDC_VOLUME, "scrollbar", SBS_HORZ | WS_TABSTOP, 64, 43, 71, 9, ""},
            {IDC_PWPROTECT, "button", BS_AUTOCHECKBOX | WS_TABSTOP, 21, 71, 97, 10, "パスワードを使用(&R)", "ﾛ"},
            {IDC_SETPASSWORD, "button", BS_PUSHBUTTON | WS_TABSTOP, 87, 87, 80, 14, "ﾊﾟｽﾜｰﾄﾞの設定(&S)...", "ｾ"},
            {-1, "button", BS_GROUPBOX, 7, 58, 171, 49, "パスワード オプション"},
        }});
}
