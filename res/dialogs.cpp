// The dialog templates of the program, in dialog units.
#include "res/dialogs.h"

#include "res/qmsaver.h"
#include "win/user/dialog.h"

using qms::win::user::DialogItem;
using qms::win::user::DialogTemplate;
using qms::win::user::registerDialogTemplate;

void RegisterDialogTemplates()
{
    // The password dialogs: modal frames with a system menu, in the system font.
    const DWORD dwPasswordDialog = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    const DWORD dwPasswordField = ES_LEFT | ES_PASSWORD | WS_BORDER | WS_TABSTOP;

    // 2000: the change-password dialog.
    registerDialogTemplate(2000, DialogTemplate{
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

    // 2001: the password-entry dialog over the running saver.
    registerDialogTemplate(2001, DialogTemplate{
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

    // 2002: the invalid-password notice.
    registerDialogTemplate(2002, DialogTemplate{
        dwPasswordDialog, 8, 16, 169, 57, "<スクリーン セーバーの名前>", nullptr, 0,
        {
            {IDC_PWICON, "static", SS_ICON, 3, 3, 0, 0, ""},
            {-1, "static", SS_LEFT | WS_GROUP, 27, 8, 125, 24,
             "パスワードが正しくありません。\nパスワードをもう一度入力してください。"},
            {IDOK, "button", BS_DEFPUSHBUTTON | WS_TABSTOP, 65, 39, 40, 14, "OK"},
        }});

    // 2003: the configure dialog.
    registerDialogTemplate(2003, DialogTemplate{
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
