// The string table of the program, ids 1000 to 1015. Written here in UTF-8;
// the Windows layer holds and hands them out as code page 932 bytes.
#include "res/resources.h"

#include "win/kernel/resources.h"

namespace {

struct StringEntry {
    unsigned short id;
    const char* text;
};

const StringEntry kStrings[] = {
    {1000, "PWProtected"},
    {1001, "control.ini"},
    {1002, "Screen Saver"},
    {1003, "パスワード"},
    {1004, "新しいパスワードと再入力した新しいパスワードが一致していません。\n\n入力し直してください。"},
    {1005, "パスワード変更"},
    {1006, "古いパスワードが正しくありませんでした。.\n\n正しいパスワードを入力してください。"},
    {1007, "ScreenSaver.QuellMoor Movie"},
    {1008, "ヘルプを起動するのに必要なメモリが足りません。.\n\n"
           "いくつかのWindowsアプリケーションを終了して、やり直してください。"},
    {1009, "control.hlp"},
    {1010, "モード"},
    {1011, "スピード"},
    {1012, "表示順"},
    {1013, "表示位置"},
    {1014, "再生音量"},
    {1015, "MovieNo"},
};

}  // namespace

void RegisterStringTable() {
    for (const StringEntry& s : kStrings) qms::win::kernel::registerString(s.id, s.text);
}
