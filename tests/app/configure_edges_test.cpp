// SPDX-License-Identifier: GPL-3.0-or-later
// The configure dialog at its edges, through its real modal loop: input is
// given one event at a time once the program is idle, and a probe key (F12)
// records what the dialog shows at that moment.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/headless/headless_host.h"
#include "res/dialogs.h"
#include "res/qmsaver.h"
#include "saver_world.h"
#include "script_feeder.h"
#include "support/file_size_limit.h"
#include "support/recorder.h"
#include "scrnsave/password.h"
#include "win/kernel/cp932.h"
#include "win/user/controls.h"

namespace {

using qms::host::InputEvent;
using K = qms::host::InputEvent::Kind;
using namespace qms::test::sequence;

constexpr int kAny = INT_MIN;  // a probe field that a case does not look at

struct Probe {
    int order = 0, placement = 0, thumb = 0;  // list selections, the volume bar's position
    int checked = 0, setEnabled = 0;          // the check box, the set-password button
    int focusId = 0, defId = 0;
};
std::vector<Probe> g_probes;

LRESULT probeHook(INT code, WPARAM, LPARAM lp) {
    auto* m = static_cast<MSG*>(LParamToPtr(lp));
    if (code != MSGF_DIALOGBOX || !m || m->message != WM_KEYDOWN || m->wParam != VK_F12) return 0;
    HWND dlg = GetActiveWindow();
    Probe p;
    p.order = short(SendDlgItemMessage(dlg, IDC_ORDER, CB_GETCURSEL, 0, 0));
    p.placement = short(SendDlgItemMessage(dlg, IDC_PLACEMENT, CB_GETCURSEL, 0, 0));
    p.thumb = GetScrollPos(GetDlgItem(dlg, IDC_VOLUME), SB_CTL);
    p.checked = IsDlgButtonChecked(dlg, IDC_PWPROTECT);
    p.setEnabled = IsWindowEnabled(GetDlgItem(dlg, IDC_SETPASSWORD)) ? 1 : 0;
    p.focusId = GetDlgCtrlID(GetFocus());
    p.defId = LOWORD(SendMessage(dlg, DM_GETDEFID, 0, 0));
    g_probes.push_back(p);
    return 1;
}

// Where a click on a control goes: its centre, or just inside one end.
enum class Where { Centre, LeftEnd, RightEnd };

// The person's steps of the cases below.
enum Act {
    Ok,      // Enter: the default button
    Esc,     // Esc: Cancel
    Probe_,  // F12: record the dialog's state
    Tab,
    // The labels' mnemonics pass the focus to the tab stop after them, which
    // after the template's last labels is OK: the lists and the bar are
    // reached by Tab from OK, where the focus starts.
    ToOrder,    // two Tabs from OK: the playback-order list
    ToPlace,    // three: the placement list
    ToVolume,   // four: the volume bar
    Box,        // Alt+R: click the password check box
    SetButton,  // Alt+S: the set-password button
    Up,
    Down,
    Left,
    Right,
    PageLeft,        // PRIOR on the focused bar
    PageRight,       // NEXT on the focused bar
    ClickLeftArrow,  // the mouse on the volume bar's arrows
    ClickRightArrow,
    ClickSetButton,
    ClickBox,  // the mouse on the password check box
};

struct Configure : qms::test::SaverWorld {
    qms::test::MessageLog log;
    qms::test::ScriptFeeder feeder{host, log, qms::win::user::kDialogClass};
    Configure() {
        g_probes.clear();
        RegisterDialogTemplates();
        context->trace().enable("dialog");
        context->trace().enable("profile");
        SetWindowsHook(WH_MSGFILTER, FARPROC(probeHook));
        log.hookModalLoops();
    }
    void key(int vk, bool alt = false) { feeder.key(vk, alt); }
    // A click on control `id` of the dialog active when it is given.
    void click(int id, Where where) {
        auto place = [id, where](InputEvent& e) {
            RECT r;
            GetWindowRect(GetDlgItem(GetActiveWindow(), id), &r);
            e.y = (r.top + r.bottom) / 2;
            e.x = where == Where::LeftEnd    ? r.left + 3
                  : where == Where::RightEnd ? r.right - 4
                                             : (r.left + r.right) / 2;
        };
        InputEvent e;
        e.kind = K::ButtonDown;
        feeder.push(e, place);
        e.kind = K::ButtonUp;
        feeder.push(e, place);
    }
    void acts(const std::vector<Act>& as) {
        for (Act a : as) act(a);
    }
    void act(Act a) {
        switch (a) {
            case Ok: key(VK_RETURN); break;
            case Esc: key(VK_ESCAPE); break;
            case Probe_: key(VK_F12); break;
            case Tab: key(VK_TAB); break;
            case ToOrder: acts({Tab, Tab}); break;
            case ToPlace: acts({Tab, Tab, Tab}); break;
            case ToVolume: acts({Tab, Tab, Tab, Tab}); break;
            case Box: key('R', true); break;
            case SetButton: key('S', true); break;
            case Up: key(VK_UP); break;
            case Down: key(VK_DOWN); break;
            case Left: key(VK_LEFT); break;
            case Right: key(VK_RIGHT); break;
            case PageLeft: key(VK_PRIOR); break;
            case PageRight: key(VK_NEXT); break;
            case ClickLeftArrow: click(IDC_VOLUME, Where::LeftEnd); break;
            case ClickRightArrow: click(IDC_VOLUME, Where::RightEnd); break;
            case ClickSetButton: click(IDC_SETPASSWORD, Where::Centre); break;
            case ClickBox: click(IDC_PWPROTECT, Where::Centre); break;
        }
    }
    INT run() { return DialogBox(hMainInstance, MAKEINTRESOURCE(IDD_CONFIGURE), 0, ScreenSaverConfigureDialog); }

    std::string iniBytes() const { return windir.read("control.ini"); }
    void writeIni(const std::string& bytes) const { windir.write("control.ini", bytes); }
    // "key=value\r\n" in the saver's section, the key one of the settings' names.
    static std::string line(const char* key, int value) {
        return std::string(key) + "=" + std::to_string(value) + "\r\n";
    }
    static std::string section() { return std::string("[") + szAppName + "]\r\n"; }
    int stored(const char* key) const { return short(GetPrivateProfileInt(szAppName, key, -999, szIniFile)); }
};

TEST(ConfigureDialog, AFreshFileOpensAtTheDefaultsAndOkWritesExactlyThem) {
    Configure w;
    w.acts({Probe_, Ok});
    EXPECT_EQ(w.run(), TRUE);
    ASSERT_EQ(g_probes.size(), 1u);
    const Probe& p = g_probes[0];
    EXPECT_EQ(p.order, 0) << "順番に表示";
    EXPECT_EQ(p.placement, 0) << "画面中央";
    EXPECT_EQ(p.thumb, 5);
    EXPECT_EQ(p.checked, 0);
    EXPECT_EQ(p.setEnabled, 0);
    EXPECT_EQ(p.focusId, IDOK);
    EXPECT_EQ(p.defId, IDOK);
    // The saver's section alone, the five keys in their order, nothing else.
    EXPECT_EQ(w.iniBytes(), Configure::section() + Configure::line(szSeq, 0) + Configure::line(szLoc, 0) +
                                Configure::line(szVolume, 5) + Configure::line(szMovieNo, 0) +
                                Configure::line(szIsPassword, 0));
}

// A stored section, what the person does, what the dialog shows at the probe
// (when the steps hold one) and the five values that OK leaves in the section.
struct Case {
    const char* name;
    int seq, loc, vol, movieNo, pw;  // stored; kAny leaves the key out
    std::vector<Act> steps;
    Probe shows;  // kAny in a field: not looked at
    int wSeq, wLoc, wVol, wMovieNo, wPw;
};

constexpr Probe any(int order = kAny, int placement = kAny, int thumb = kAny, int checked = kAny,
                    int setEnabled = kAny, int focusId = kAny) {
    return Probe{order, placement, thumb, checked, setEnabled, focusId, kAny};
}

// A row a case, as the table reads best.
// clang-format off
const Case kCases[] = {
    {"order 2 has no list item; OK at once writes it back", 2, kAny, kAny, kAny, kAny,
     {Probe_, Ok}, any(-1, 0, 5, 0, 0, IDOK), 2, 0, 5, 0, 0},
    {"order 2 survives the list's focus notifications (no selection keeps it)", 2, kAny, kAny, kAny, kAny,
     {ToOrder, Tab, Probe_, Ok}, any(-1, kAny, kAny, kAny, kAny, IDC_PLACEMENT), 2, 0, 5, 0, 0},
    {"order 3 and placement 5 come back unchanged", 3, 5, kAny, kAny, kAny,
     {Probe_, Ok}, any(-1, -1), 3, 5, 5, 0, 0},
    {"picking an item in a list without a selection takes the first", 2, 7, kAny, kAny, kAny,
     {ToOrder, Down, Tab, Down, Ok}, any(), 0, 0, 5, 0, 0},
    {"ランダム, ダブルサイズ and two right arrows from 5", kAny, kAny, kAny, kAny, kAny,
     {ToOrder, Down, Tab, Down, Down, ClickRightArrow, ClickRightArrow, Probe_, Ok}, any(1, 2, 7), 1, 2, 7, 0, 0},
    {"a stored placement 3 selects 全画面, which OK writes back", kAny, 3, kAny, kAny, kAny,
     {Probe_, Ok}, any(kAny, 3), 0, 3, 5, 0, 0},
    {"全画面 is the placement list's last item, after ダブルサイズ", kAny, kAny, kAny, kAny, kAny,
     {ToPlace, Down, Down, Down, Down, Probe_, Ok}, any(kAny, 3), 0, 3, 5, 0, 0},
    {"placement 4 has no list item and comes back unchanged", kAny, 4, kAny, kAny, kAny,
     {Probe_, Ok}, any(kAny, -1), 0, 4, 5, 0, 0},
    {"volume 9 shows the thumb at the right end", kAny, kAny, 9, kAny, kAny,
     {Probe_, Ok}, any(kAny, kAny, 7), 0, 0, 9, 0, 0},
    {"volume 9: a step down gives 8", kAny, kAny, 9, kAny, kAny,
     {ToVolume, Left, Ok}, any(), 0, 0, 8, 0, 0},
    {"volume 9: the left arrow gives 8", kAny, kAny, 9, kAny, kAny,
     {ClickLeftArrow, Ok}, any(), 0, 0, 8, 0, 0},
    {"volume 9: a step up leaves 9", kAny, kAny, 9, kAny, kAny,
     {ToVolume, Right, PageRight, ClickRightArrow, Ok}, any(), 0, 0, 9, 0, 0},
    {"volume 7: the right arrow and page-right change nothing", kAny, kAny, 7, kAny, kAny,
     {ToVolume, Right, PageRight, ClickRightArrow, Probe_, Ok}, any(kAny, kAny, 7), 0, 0, 7, 0, 0},
    {"volume 0: the left arrow and page-left change nothing", kAny, kAny, 0, kAny, kAny,
     {ToVolume, Left, PageLeft, ClickLeftArrow, Probe_, Ok}, any(kAny, kAny, 0), 0, 0, 0, 0, 0},
    {"volume 3: page-right and page-left step by one", kAny, kAny, 3, kAny, kAny,
     {ToVolume, PageRight, PageRight, PageLeft, Ok}, any(), 0, 0, 4, 0, 0},
    {"MovieNo 4 is written back whatever else changed", 1, 2, 3, 4, 1,
     {ToOrder, Up, Tab, Up, Tab, Left, Box, Probe_, Ok}, any(0, 1, 2, 0, 0), 0, 1, 2, 4, 0},
    {"ticking the box enables the set-password button at once", kAny, kAny, kAny, kAny, 0,
     {Box, Probe_, Ok}, any(kAny, kAny, kAny, 1, 1), 0, 0, 5, 0, 1},
    {"a stored flag of 1 shows the box ticked and the button enabled", kAny, kAny, kAny, kAny, 1,
     {Probe_, Ok}, any(kAny, kAny, kAny, 1, 1), 0, 0, 5, 0, 1},
    {"clearing the box disables the button", kAny, kAny, kAny, kAny, 1,
     {Box, Probe_, Ok}, any(kAny, kAny, kAny, 0, 0), 0, 0, 5, 0, 0},
    // A stored flag other than 0 and 1 shows ticked; the box clears and sets
    // it like any other, and OK writes 0 or 1.
    {"a stored flag of 2 shows ticked; OK at once writes 1", kAny, kAny, kAny, kAny, 2,
     {Probe_, Ok}, any(kAny, kAny, kAny, 1, 1), 0, 0, 5, 0, 1},
    {"a stored flag of 2 is cleared by the box", kAny, kAny, kAny, kAny, 2,
     {Box, Probe_, Ok}, any(kAny, kAny, kAny, 0, 0), 0, 0, 5, 0, 0},
    {"a stored flag of 3 is cleared by a click", kAny, kAny, kAny, kAny, 3,
     {ClickBox, Probe_, Ok}, any(kAny, kAny, kAny, 0, 0), 0, 0, 5, 0, 0},
    {"a stored flag of 65535 is cleared and set again", kAny, kAny, kAny, kAny, 65535,
     {ClickBox, ClickBox, Probe_, Ok}, any(kAny, kAny, kAny, 1, 1), 0, 0, 5, 0, 1},
    {"a stored flag of 2 cleared, set and cleared", kAny, kAny, kAny, kAny, 2,
     {Box, Box, Box, Probe_, Ok}, any(kAny, kAny, kAny, 0, 0), 0, 0, 5, 0, 0},
    // The bar's position is signed: a stored volume of 32768 and above still
    // shows at the right end, as the saver plays it at 7; OK writes it back.
    {"volume 32768 shows the thumb at the right end", kAny, kAny, 32768, kAny, kAny,
     {Probe_, Ok}, any(kAny, kAny, 7), 0, 0, short(32768), 0, 0},
    {"volume 65535 shows the thumb at the right end", kAny, kAny, 65535, kAny, kAny,
     {Probe_, Ok}, any(kAny, kAny, 7), 0, 0, short(65535), 0, 0},
    {"volume 40000: a step down gives 39999, still at the right end", kAny, kAny, 40000, kAny, kAny,
     {ToVolume, Left, Probe_, Ok}, any(kAny, kAny, 7), 0, 0, short(39999), 0, 0},
};
// clang-format on

void expectShows(const Probe& got, const Probe& want) {
    auto field = [](const char* what, int g, int w) {
        if (w != kAny) {
            EXPECT_EQ(g, w) << what;
        }
    };
    field("order list selection", got.order, want.order);
    field("placement list selection", got.placement, want.placement);
    field("volume thumb", got.thumb, want.thumb);
    field("check box", got.checked, want.checked);
    field("set-password button enabled", got.setEnabled, want.setEnabled);
    field("focus", got.focusId, want.focusId);
}

TEST(ConfigureDialog, StoredValuesAndEachControlsStepsAsOkWritesThem) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Configure w;
        std::string ini = Configure::section();
        if (c.seq != kAny) ini += Configure::line(szSeq, c.seq);
        if (c.loc != kAny) ini += Configure::line(szLoc, c.loc);
        if (c.vol != kAny) ini += Configure::line(szVolume, c.vol);
        if (c.movieNo != kAny) ini += Configure::line(szMovieNo, c.movieNo);
        if (c.pw != kAny) ini += Configure::line(szIsPassword, c.pw);
        w.writeIni(ini);
        w.acts(c.steps);
        EXPECT_EQ(w.run(), TRUE) << c.name;
        if (!g_probes.empty()) expectShows(g_probes.back(), c.shows);
        EXPECT_EQ(w.stored(szSeq), c.wSeq) << c.name;
        EXPECT_EQ(w.stored(szLoc), c.wLoc) << c.name;
        EXPECT_EQ(w.stored(szVolume), c.wVol) << c.name;
        EXPECT_EQ(w.stored(szMovieNo), c.wMovieNo) << c.name;
        EXPECT_EQ(w.stored(szIsPassword), c.wPw) << c.name;
    }
}

TEST(ConfigureDialog, CancelAfterChangingEveryControlLeavesTheFileAsItWas) {
    Configure w;
    // Other sections, a comment, a blank line and LF endings in places: all must stay.
    std::string ini = "; settings\r\n[Screen Saver]\r\nx=1\n\r\n" + Configure::section() + Configure::line(szSeq, 0) +
                      Configure::line(szLoc, 0) + Configure::line(szVolume, 5) + Configure::line(szMovieNo, 2) +
                      Configure::line(szIsPassword, 0) + "[Other]\r\ny = 2\r\n";
    w.writeIni(ini);
    w.acts({ToOrder, Down, Tab, Down, Down, Tab, Right, ClickLeftArrow, ClickLeftArrow, Box, Probe_, Esc});
    EXPECT_EQ(w.run(), FALSE);
    ASSERT_EQ(g_probes.size(), 1u);
    expectShows(g_probes[0], any(1, 2, 4, 1, 1));
    EXPECT_EQ(w.iniBytes(), ini);
    EXPECT_EQ(w.traceText.find("WritePrivateProfileString"), std::string::npos) << "nothing is written at all";
}

TEST(ConfigureDialog, AfterTheChangePasswordDialogTheFocusIsOnOk) {
    // Opened by the mouse (the button takes the focus and the default look
    // while pressed) and by its mnemonic; closed by Cancel each time.
    for (Act open : {ClickSetButton, SetButton}) {
        SCOPED_TRACE(open == ClickSetButton ? "click" : "Alt+S");
        Configure w;
        w.writeIni(Configure::section() + Configure::line(szIsPassword, 1));
        w.acts({open, Esc, Probe_, Ok});
        EXPECT_EQ(w.run(), TRUE);
        EXPECT_NE(w.traceText.find("DialogBox 2000 result 0"), std::string::npos) << "the change-password dialog ran";
        ASSERT_EQ(g_probes.size(), 1u);
        EXPECT_EQ(g_probes[0].focusId, IDOK);
        EXPECT_EQ(g_probes[0].defId, IDOK) << "OK is the default button again";
        EXPECT_EQ(w.stored(szIsPassword), 1);
        // The button opens the change-password dialog over the configure
        // dialog, which it disables until its Cancel (the focus, on the new
        // password without one stored, goes with it); then OK ends the run.
        ASSERT_EQ(w.feeder.watched().size(), 2u);
        EXPECT_TRUE(sameSequence(w.log.of(w.feeder.watched()[0], {WM_COMMAND, WM_ACTIVATE, WM_ENABLE}),
                                 {{WM_COMMAND, sent | wparam | lparam_hi, IDC_SETPASSWORD, MAKELPARAM(0, BN_CLICKED)},
                                  {WM_ACTIVATE, sent | wparam, WA_INACTIVE},
                                  {WM_ENABLE, sent | wparam, FALSE},
                                  {WM_ENABLE, sent | wparam, TRUE},
                                  {WM_ACTIVATE, sent | wparam, WA_ACTIVE},
                                  {WM_COMMAND, sent | wparam, IDOK},
                                  {WM_ACTIVATE, sent | wparam, WA_INACTIVE}}));
        EXPECT_TRUE(sameSequence(w.log.of(w.feeder.watched()[1], {WM_COMMAND}),
                                 {{WM_COMMAND, sent | wparam, IDCANCEL},
                                  {WM_COMMAND, sent | wparam | lparam_hi, IDC_NEWPW, MAKELPARAM(0, EN_KILLFOCUS)}}));
    }
}

TEST(ConfigureDialog, APasswordSetInTheChangeDialogStaysAfterCancel) {
    Configure w;
    w.writeIni(Configure::section() + Configure::line(szIsPassword, 1));
    w.act(SetButton);
    w.feeder.type("abc");
    w.act(Tab);
    w.feeder.type("abc");
    w.acts({Ok, Probe_, Esc});
    EXPECT_EQ(w.run(), FALSE);
    ASSERT_EQ(g_probes.size(), 1u);
    EXPECT_EQ(g_probes[0].focusId, IDOK);
    char stored[21] = {}, expected[21] = "abc";
    GetPrivateProfileString(szScreenSaver, szPassword, "", stored, sizeof stored, szIniFile);
    ConvertString(expected);
    EXPECT_STREQ(stored, expected) << "stored by the change-password dialog at once";
    EXPECT_EQ(w.stored(szSeq), -999) << "Cancel wrote none of the settings";
}

// A save that fails is told in a box with the hand icon, in the dialog's
// language, naming the file and the reason; the dialog stays open (Esc then
// cancels it) and control.ini keeps every byte: never some of the five keys.
TEST(ConfigureDialog, ASaveThatFailsIsToldAndTheDialogStaysOpen) {
    namespace fs = std::filesystem;
    struct Row {
        const char* name;
        std::function<void(const Configure&)> setUp;
        const char* reason;        // as the box says it
        bool limitGrowth = false;  // the file may grow by one key only (a disk that fills)
    };
    const Row rows[] = {
        {"control.ini is a folder",
         [](const Configure& w) {
             fs::remove(w.windir.path() / "control.ini");
             fs::create_directory(w.windir.path() / "control.ini");
         },
         "ファイルではなくフォルダーです。"},
        {"the disk fills after the first key", [](const Configure&) {}, "ディスクに空きがありません。", true},
        {"the writer's lock cannot be taken",
         [](const Configure& w) {
             fs::remove(w.windir.path() / ".control.ini.lock");
             fs::create_symlink("/nonexistent", w.windir.path() / ".control.ini.lock");
         },
         "ファイルをロックできません。"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Configure w;
        const std::string before = "; " + std::string(200, '-') + "\r\n" + Configure::section();
        w.writeIni(before);
        r.setUp(w);
        w.acts({ToOrder, Down, Ok, Ok, Probe_, Esc});  // OK, the box's OK, then Esc
        INT result;
        {
            std::optional<qms::test::FileSizeLimit> limit;
            if (r.limitGrowth) limit.emplace(before.size() + Configure::line(szSeq, 1).size());
            result = w.run();
        }
        EXPECT_EQ(result, FALSE) << "the dialog stayed open until Esc";
        EXPECT_EQ(g_probes.size(), 1u) << "the dialog was there after the box";
        EXPECT_NE(w.traceText.find("MessageBox \"設定ファイル control.ini に書き込めませんでした。\\x0A\\x0A理由: " +
                                   std::string(r.reason) +
                                   "\\x0A\\x0A変更は保存されていません。\" caption \"Quellmoor "
                                   "Saver[Movie]の設定\" type 0x0010"),
                  std::string::npos)
            << w.traceText;
        if (fs::is_regular_file(w.windir.path() / "control.ini")) {
            EXPECT_EQ(w.iniBytes(), before) << "nothing of the five keys";
        }
    }
}

}  // namespace
