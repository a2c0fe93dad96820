// SPDX-License-Identifier: GPL-3.0-or-later
// The string table of the program: ids 1000 to 1015, and the program's fixed
// texts from 1100 on (res/qmsaver.h). Written here in UTF-8; the Windows
// layer holds and hands them out as code page 932 bytes.
//
// A text the user reads comes in Japanese, the original, and in English; the
// interface language of the context picks one when the table is registered.
// The names the program stores and finds things by (the file, its sections
// and keys, the help file) have no English: they are the same in every
// language, so that a control.ini written in one is read in the other.
#include "res/resources.h"

#include "res/qmsaver.h"
#include "win/kernel/language.h"
#include "win/kernel/resources.h"

namespace {

struct StringEntry {
    unsigned short id;
    const char* text;
    const char* english = nullptr;  // none: a name, the same in every language
};

const StringEntry kStrings[] = {
    {IDS_ISPASSWORD, "PWProtected"},
    {IDS_INIFILE, "control.ini"},
    {IDS_SCREENSAVER, "Screen Saver"},
    {IDS_PASSWORD, "パスワード"},
    {IDS_DIFFERENTPW, "新しいパスワードと再入力した新しいパスワードが一致していません。\n\n入力し直してください。",
     "The new password and the retyped new password do not match.\n\nPlease type them again."},
    {IDS_CHANGEPW, "パスワード変更", "Change Password"},
    {IDS_BADOLDPW, "古いパスワードが正しくありませんでした。.\n\n正しいパスワードを入力してください。",
     "The old password was not correct.\n\nPlease type the correct password."},
    {IDS_APPNAME, "ScreenSaver.QuellMoor Movie"},
    {IDS_NOHELPMEMORY, "ヘルプを起動するのに必要なメモリが足りません。.\n\n"
           "いくつかのWindowsアプリケーションを終了して、やり直してください。",
     "There is not enough memory to start Help.\n\nClose some Windows applications and try again."},
    {IDS_HELPFILE, "control.hlp"},
    {IDS_MODE, "モード"},
    {IDS_SPEED, "スピード"},
    {IDS_SEQ, "表示順"},
    {IDS_LOC, "表示位置"},
    {IDS_VOLUME, "再生音量"},
    {IDS_MOVIENO, "MovieNo"},

    // The items of the configure dialog's lists, in the order of the settings' values.
    {IDS_INORDER, "順番に表示", "In order"},
    {IDS_RANDOM, "ランダム", "Random"},
    {IDS_CENTRE, "画面中央", "Centre"},
    {IDS_QUARTER, "四分割", "Quarters"},
    {IDS_DOUBLE, "ダブルサイズ", "Double size"},
    {IDS_WHOLESCREEN, "全画面", "Whole screen"},

    // The box that says the settings file could not be written (the file's
    // name, then one of the reasons after it).
    {IDS_WRITEFAILED, "設定ファイル %s に書き込めませんでした。\n\n理由: %s\n\n変更は保存されていません。",
     "The settings file %s could not be written.\n\nReason: %s\n\nThe changes have not been saved."},
    {IDS_NOTPERMITTED, "書き込みが許可されていません。", "Writing to it is not permitted."},
    {IDS_DISKFULL, "ディスクに空きがありません。", "The disk is full."},
    {IDS_ISFOLDER, "ファイルではなくフォルダーです。", "It is a folder, not a file."},
    {IDS_NOTLOCKED, "ファイルをロックできません。", "The file cannot be locked."},
    {IDS_NOFOLDER, "フォルダーが見つかりません。", "The folder cannot be found."},
    {IDS_WRITEERROR, "書き込み中にエラーが発生しました。", "An error occurred while writing."},

    // The boxes of a movie toolbox that does not start.
    {IDS_NOTOOLBOX,
     "QuickTime for Windows を初期化できません。\n"
     "QuickTime for Windows(16Bit版)がインストールされていない可能性があります。",
     "QuickTime for Windows cannot be initialized.\n"
     "QuickTime for Windows (16-bit version) may not be installed."},
    {IDS_NOMOVIES, "QuickTime for Windows を初期化できません。", "QuickTime for Windows cannot be initialized."},
};

}  // namespace

void RegisterStringTable() {
    const bool english = qms::win::kernel::language() == qms::win::kernel::Language::English;
    for (const StringEntry& s : kStrings)
        qms::win::kernel::registerString(s.id, english && s.english ? s.english : s.text);
}
