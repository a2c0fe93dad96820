// SPDX-License-Identifier: GPL-3.0-or-later
// The password check and the password dialogs, driven by input as a person
// gives it: one event at a time, each once the program is idle (a timer is
// the last thing a message loop takes). A probe key (F12) in a dialog records
// the dialog's state at that moment.
#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/headless/headless_host.h"
#include "res/dialogs.h"
#include "res/qmsaver.h"
#include "saver_world.h"
#include "script_feeder.h"
#include "support/file_size_limit.h"
#include "support/isolated.h"
#include "support/recorder.h"
#include "scrnsave/password.h"
#include "win/kernel/cp932.h"
#include "win/help/helpwin.h"
#include "win/help/winhelp.h"
#include "win/user/control_procs.h"
#include "win/user/controls.h"

namespace {

using qms::host::InputEvent;
using namespace qms::test::sequence;

using K = qms::host::InputEvent::Kind;

struct Probe {
    int focusId = 0;
    std::string old, next, retype;  // the three fields' texts
    bool oldEnabled = false, newEnabled = false, retypeEnabled = false, okEnabled = false;
    int defId = 0;
    std::string caption;
    int loop = MSGF_DIALOGBOX;  // the modal loop that took the probe key
    std::string entry;          // the password-entry field's text
    bool promptShown = false, saverEnabled = false;
    bool cursorShown = false;  // the host shows the cursor
    int dumpable = -1;         // whether a core dump could be made at that moment
};

int dumpable() { return prctl(PR_GET_DUMPABLE, 0, 0, 0, 0); }
std::vector<Probe> g_probes;

// The help window while a dialog's loop runs (F9), and a click on the
// change-password dialog's caption (F6), as a person makes it to raise it.
constexpr int kHelpProbeKey = 0x78, kClickDialogKey = 0x75;
struct HelpProbe {
    int loop = -1;
    bool open = false, active = false, onTop = false /* above the dialog */, enabled = false, dialogShown = false;
    int scroll = -1;
};
std::vector<HelpProbe> g_helpProbes;
qms::test::TestHost* g_host = nullptr;  // the host whose input the scenario feeds
HWND topLevelOfClass(const char* name) {
    for (HWND h : qms::win::user::state().zorder)
        if (auto* w = qms::win::user::find(h); w && w->cls->name == name) return h;
    return 0;
}

// A movie that cannot be opened while a dialog is up: the saver's next tick,
// run by the dialog's loop, puts up the error box with no owner.
constexpr UINT kMovieTimer = 78;
constexpr int kMovieFailKey = 0x7A;  // F11
// While the box is up: the prompt's OK button clicked (F8), the box's OK (F7).
constexpr int kPromptOkKey = 0x77, kBoxOkKey = 0x76;
HWND g_prompt = 0;  // the password-entry dialog the box came over
void movieFails(HWND, UINT, UINT, DWORD) {
    KillTimer(0, kMovieTimer);
    MessageBox(0, "OpenMovieFile Error!", "ERROR", MB_OK);
}

LRESULT probeHook(INT code, WPARAM, LPARAM lp) {
    auto* m = static_cast<MSG*>(LParamToPtr(lp));
    if (!m || m->message != WM_KEYDOWN) return 0;
    if (m->wParam == kMovieFailKey) {  // the next tick fails to open its movie
        g_prompt = GetActiveWindow();
        SetTimer(0, kMovieTimer, 1, FARPROC(movieFails));
        return 1;
    }
    if (code == MSGF_MESSAGEBOX && m->wParam == kPromptOkKey) {
        SendMessage(g_prompt, WM_COMMAND, IDOK, MAKELPARAM(GetDlgItem(g_prompt, IDOK), BN_CLICKED));
        return 1;
    }
    if (code == MSGF_MESSAGEBOX && m->wParam == kBoxOkKey) {
        PostMessage(qms::win::user::state().zorder.front(), WM_CLOSE, 0, 0);  // the box stands above all
        return 1;
    }
    if (m->wParam == kHelpProbeKey) {
        HWND help = topLevelOfClass(qms::win::help::kHelpClass);
        HelpProbe p;
        p.loop = code;
        p.open = help != 0;
        p.active = help && GetActiveWindow() == help;
        auto& z = qms::win::user::state().zorder;
        p.onTop = help && std::find(z.begin(), z.end(), help) <
                              std::find(z.begin(), z.end(), topLevelOfClass(qms::win::user::kDialogClass));
        p.enabled = IsWindowEnabled(help);
        p.dialogShown = IsWindowVisible(topLevelOfClass(qms::win::user::kDialogClass));
        if (help) p.scroll = GetScrollPos(qms::win::user::get(help).children.at(0), SB_CTL);
        g_helpProbes.push_back(p);
        return 1;
    }
    if (m->wParam == kClickDialogKey) {
        RECT r;
        GetWindowRect(topLevelOfClass(qms::win::user::kDialogClass), &r);
        for (K kind : {K::ButtonUp, K::ButtonDown}) {
            InputEvent e;
            e.kind = kind;
            e.x = r.left + 60;
            e.y = r.top + 12;  // on the caption, right of the system-menu box
            g_host->input.push_front(e);
        }
        return 1;
    }
    if ((code != MSGF_DIALOGBOX && code != MSGF_MESSAGEBOX) || m->wParam != VK_F12) return 0;
    HWND dlg = GetActiveWindow();
    Probe p;
    p.loop = code;
    p.focusId = GetDlgCtrlID(GetFocus());
    char buf[64];
    GetDlgItemText(dlg, IDC_OLDPW, buf, sizeof buf);
    p.old = buf;
    GetDlgItemText(dlg, IDC_NEWPW, buf, sizeof buf);
    p.next = buf;
    GetDlgItemText(dlg, IDC_RETYPEPW, buf, sizeof buf);
    p.retype = buf;
    p.oldEnabled = IsWindowEnabled(GetDlgItem(dlg, IDC_OLDPW));
    p.newEnabled = IsWindowEnabled(GetDlgItem(dlg, IDC_NEWPW));
    p.retypeEnabled = IsWindowEnabled(GetDlgItem(dlg, IDC_RETYPEPW));
    p.okEnabled = IsWindowEnabled(GetDlgItem(dlg, IDOK));
    p.defId = LOWORD(SendMessage(dlg, DM_GETDEFID, 0, 0));
    GetWindowText(dlg, buf, sizeof buf);
    p.caption = buf;
    GetDlgItemText(g_prompt ? g_prompt : dlg, IDC_PW, buf, sizeof buf);
    p.entry = buf;
    if (g_prompt) {
        p.promptShown = IsWindowVisible(g_prompt);
        p.saverEnabled = IsWindowEnabled(GetParent(g_prompt));
    }
    p.dumpable = dumpable();
    p.cursorShown = g_host->cursorVisible;
    g_probes.push_back(p);
    return 1;
}

struct Passwords : qms::test::SaverWorld {
    HWND saver = 0;
    qms::test::MessageLog log;
    qms::test::ScriptFeeder feeder{host, log, qms::win::user::kDialogClass};
    Passwords() {
        g_probes.clear();
        g_helpProbes.clear();
        g_prompt = 0;
        g_host = &host;
        RegisterDialogTemplates();
        context->trace().enable("dialog");
        context->trace().enable("profile");
        context->trace().enable("msg");
        context->trace().enable("ime");
        SetWindowsHook(WH_MSGFILTER, FARPROC(probeHook));
        WNDCLASS wc{};
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "Owner";
        RegisterClass(&wc);
        saver = CreateWindowEx(WS_EX_TOPMOST, "Owner", "", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, 0, 0, hMainInstance,
                               nullptr);
        log.hookModalLoops();
        log.watch(saver);
    }
    void key(int vk, bool alt = false) { feeder.key(vk, alt); }
    void type(const std::string& t) { feeder.type(t); }
    void probe() { key(VK_F12); }
    void restart() { feeder.restart(); }
    void storePassword(const char* plain) {
        char buf[21] = {};
        lstrcpy(buf, plain);
        ConvertString(buf);
        WritePrivateProfileString(szScreenSaver, szPassword, buf, szIniFile);
    }
    void protect(bool on) { WritePrivateProfileString(szAppName, szIsPassword, on ? "1" : "0", szIniFile); }
    std::string stored() {
        char buf[21];
        GetPrivateProfileString(szScreenSaver, szPassword, "<none>", buf, sizeof buf, szIniFile);
        return buf;
    }
    std::string converted(const char* plain) {
        char buf[21] = {};
        lstrcpy(buf, plain);
        ConvertString(buf);
        return buf;
    }
    INT changeDialog() { return DialogBox(hMainInstance, MAKEINTRESOURCE(IDD_CHANGEPASSWORD), 0, DLGCHANGEPASSWORD); }
    size_t count(const std::string& what) const {
        size_t n = 0;
        for (size_t at = traceText.find(what); at != std::string::npos; at = traceText.find(what, at + 1)) ++n;
        return n;
    }
};

TEST(GetPassword, ProtectionOffAnswersAtOnce) {
    Passwords w;
    w.storePassword("secret");
    w.protect(false);
    EXPECT_EQ(fnGetPassword(w.saver), 1);
    EXPECT_EQ(w.count("DialogBox 2001"), 0u);
}

TEST(GetPassword, TheRightPasswordInAnyLetterCaseEndsTheSaver) {
    Passwords w;
    w.storePassword("Secret");
    w.protect(true);
    w.probe();
    w.type("sEcReT");
    w.key(VK_RETURN);
    EXPECT_EQ(fnGetPassword(w.saver), 1);
    ASSERT_EQ(g_probes.size(), 1u);
    EXPECT_EQ(g_probes[0].focusId, IDC_PW) << "the focus starts on the password field";
    EXPECT_EQ(g_probes[0].caption, "QuellMoor Movie");
    EXPECT_EQ(w.traceText.find("sEcReT"), std::string::npos) << "the typed password is never traced";
    EXPECT_EQ(w.traceText.find("0x0073"), std::string::npos) << "nor its keys";
    EXPECT_NE(w.traceText.find("WINNLSEnableIME"), std::string::npos);
}

// Over the saver, which hides the cursor, the prompt shows it: the pointer
// stands on the prompt as it opens, and on its frame, not on a control.
TEST(GetPassword, ThePromptShowsTheCursorOverItself) {
    Passwords w;
    w.storePassword("Secret");
    w.protect(true);
    SetCursor(0);
    ASSERT_FALSE(g_host->cursorVisible);
    SetCursorPos(140, 140);
    w.probe();
    w.type("Secret");
    w.key(VK_RETURN);
    EXPECT_EQ(fnGetPassword(w.saver), 1);
    ASSERT_EQ(g_probes.size(), 1u);
    EXPECT_TRUE(g_probes[0].cursorShown);
}

// The error box of a movie that cannot be opened comes up over the prompt:
// it takes the keyboard (typed keys do not reach the password field) and
// Enter closes it; the prompt then has the keyboard again, and the right
// password ends it at once.
TEST(GetPassword, AnErrorBoxOverThePromptTakesTheKeyboardThenGivesItBack) {
    Passwords w;
    w.storePassword("Secret");
    w.protect(true);
    w.key(kMovieFailKey);
    w.type("zz");
    w.probe();
    w.key(VK_RETURN);
    w.probe();
    w.type("secret");
    w.key(VK_RETURN);
    EXPECT_EQ(fnGetPassword(w.saver), 1);
    ASSERT_EQ(g_probes.size(), 2u);
    EXPECT_EQ(g_probes[0].loop, MSGF_MESSAGEBOX);
    EXPECT_EQ(g_probes[0].caption, "ERROR") << "the box is active";
    EXPECT_EQ(g_probes[0].focusId, IDOK) << "on its OK button";
    EXPECT_EQ(g_probes[0].entry, "") << "the keys did not reach the password field";
    EXPECT_EQ(g_probes[1].loop, MSGF_DIALOGBOX) << "Enter closed the box";
    EXPECT_EQ(g_probes[1].caption, "QuellMoor Movie") << "the prompt is active again";
    EXPECT_EQ(g_probes[1].focusId, IDC_PW);
    EXPECT_EQ(w.count("MessageBox result"), 1u);
    EXPECT_EQ(w.count("DialogBox 2001 result 1"), 1u);
    EXPECT_FALSE(IsWindow(g_prompt));
}

// The right password given while the box is still up (OK clicked on the
// prompt): the prompt goes at once and the saver is enabled again; the
// prompt's answer comes once the box is closed.
TEST(GetPassword, AnEndedPromptGoesAtOnceUnderTheErrorBox) {
    Passwords w;
    w.storePassword("Secret");
    w.protect(true);
    w.type("secret");
    w.key(kMovieFailKey);
    w.key(kPromptOkKey);
    w.probe();
    w.key(kBoxOkKey);
    EXPECT_EQ(fnGetPassword(w.saver), 1);
    ASSERT_EQ(g_probes.size(), 1u);
    EXPECT_EQ(g_probes[0].loop, MSGF_MESSAGEBOX) << "the box is still up";
    EXPECT_FALSE(g_probes[0].promptShown) << "the ended prompt is hidden at once";
    EXPECT_TRUE(g_probes[0].saverEnabled) << "and its owner enabled";
    EXPECT_EQ(w.count("DialogBox 2001 result 1"), 1u);
}

TEST(GetPassword, AWrongPasswordShowsTheNoticeAndTheSaverGoesOn) {
    Passwords w;
    w.storePassword("secret");
    w.protect(true);
    w.type("wrong");
    w.key(VK_RETURN);  // the notice opens over the entry dialog
    w.key(VK_RETURN);  // its OK closes both
    EXPECT_EQ(fnGetPassword(w.saver), 0);
    EXPECT_EQ(w.count("DialogBox 2002 owner"), 1u);
    EXPECT_EQ(w.count("DialogBox 2002 result 1"), 1u);
    EXPECT_EQ(w.count("DialogBox 2001 result 0"), 1u);
    ASSERT_EQ(w.feeder.watched().size(), 2u);
    HWND prompt = w.feeder.watched()[0], notice = w.feeder.watched()[1];
    // The notice takes the activation and disables the prompt until its own
    // OK; then the prompt has both back, and ends.
    EXPECT_TRUE(sameSequence(w.log.of(prompt, {WM_ACTIVATE, WM_ENABLE}), {{WM_ACTIVATE, sent | wparam, WA_INACTIVE},
                                                                          {WM_ENABLE, sent | wparam, FALSE},
                                                                          {WM_ENABLE, sent | wparam, TRUE},
                                                                          {WM_ACTIVATE, sent | wparam, WA_ACTIVE}}));
    EXPECT_TRUE(sameSequence(w.log.of(notice, {WM_COMMAND}), {{WM_COMMAND, sent | wparam, IDOK}}));
    // The saver window is disabled while the prompt is up, and enabled again.
    EXPECT_TRUE(sameSequence(w.log.of(w.saver, {WM_ENABLE}),
                             {{WM_ENABLE, sent | wparam, FALSE}, {WM_ENABLE, sent | wparam, TRUE}}));
}

TEST(GetPassword, NoPasswordStoredTakesOnlyTheEmptyEntry) {
    Passwords w;
    w.protect(true);
    w.key(VK_RETURN);
    EXPECT_EQ(fnGetPassword(w.saver), 1);
    w.type("x");
    w.key(VK_RETURN);
    w.key(VK_RETURN);
    EXPECT_EQ(fnGetPassword(w.saver), 0);
}

TEST(GetPassword, SwallowsTaskSwitchingAndCloseButEscCancels) {
    Passwords w;
    w.context->trace().enable("win");
    w.protect(true);
    // Task switching, Close and Alt+F4 do nothing; the greyed Close cannot be chosen.
    std::vector<Msg> commands;  // each taken by the dialog's loop and dispatched to it
    for (UINT sc : {SC_TASKLIST, SC_HOTKEY, SC_NEXTWINDOW, SC_PREVWINDOW, SC_CLOSE}) {
        commands.push_back({WM_SYSCOMMAND, hook | wparam, sc});
        commands.push_back({WM_SYSCOMMAND, posted | wparam, sc});
        InputEvent e;
        e.kind = K::SysCommand;
        e.syscmd = sc;
        w.feeder.push(e);
    }
    w.key(VK_F4, true);
    w.key(VK_F1);  // F1 does nothing here
    w.probe();
    w.key(VK_ESCAPE);
    EXPECT_EQ(fnGetPassword(w.saver), 0);
    ASSERT_EQ(g_probes.size(), 1u) << "the dialog was still up for the probe";
    EXPECT_EQ(w.count("EnableMenuItem"), 1u);
    EXPECT_EQ(w.count("EndDialog"), 1u) << "only Esc ended it";
    EXPECT_EQ(w.count("revert"), 1u) << "Cancel restores the system menu";
    ASSERT_EQ(w.feeder.watched().size(), 1u);
    // Nothing but Esc's Cancel comes of them; the field's focus goes with the dialog.
    EXPECT_TRUE(sameSequence(
        w.log.of(w.feeder.watched()[0], {WM_SYSCOMMAND, WM_COMMAND}),
        commands + std::vector<Msg>{{WM_COMMAND, sent | wparam, IDCANCEL},
                                    {WM_COMMAND, sent | wparam | lparam_hi, IDC_PW, MAKELPARAM(0, EN_KILLFOCUS)}}));
}

// The field has no ES_AUTOHSCROLL: it takes what it shows, 19 masking
// characters of the system font in its 80 dialog units, and no more.
TEST(GetPassword, TheFieldTakesNoMoreThanItShows) {
    Passwords w;
    w.storePassword("abcdefghijklmnopqrs");
    w.protect(true);
    w.type("abcdefghijklmnopqrstuvwxyz");
    w.key(VK_RETURN);
    EXPECT_EQ(fnGetPassword(w.saver), 1);
}

// A password is at most 20 bytes, and each field holds no more as a person
// types: the byte that would be the 21st is refused there (with the edit's
// beep), never taken and then silently cut off where the field is read. Double-byte characters, one mask
// each, reach the 20 bytes before the field is full to its width.
TEST(PasswordDialogs, EachFieldTakesTwentyBytesAndNoMore) {
    const std::string nine = "あいうえおかきくけ";  // 18 bytes in code page 932
    const std::string twenty = qms::win::kernel::cp932::fromUtf8(nine) + "ab";
    ASSERT_EQ(twenty.size(), 20u);
    struct Field {
        const char* name;
        bool entry;   // the password-entry dialog's field, else the change dialog's
        bool stored;  // a password stored: the change dialog asks for the old one first
        int tabs;     // Tab presses from where the focus starts to the field
        std::string Probe::*text;
    };
    const Field kFields[] = {
        {"entry", true, true, 0, &Probe::entry},
        {"old", false, true, 0, &Probe::old},
        {"new", false, false, 0, &Probe::next},
        {"retype", false, false, 1, &Probe::retype},
    };
    for (const Field& f : kFields) {
        SCOPED_TRACE(f.name);
        Passwords w;
        if (f.stored) w.storePassword("old");
        w.protect(true);
        for (int i = 0; i < f.tabs; i++) w.key(VK_TAB);
        w.type(nine + "abc");
        w.probe();
        w.key(VK_ESCAPE);
        if (f.entry)
            EXPECT_EQ(fnGetPassword(w.saver), 0);
        else
            EXPECT_EQ(w.changeDialog(), FALSE);
        ASSERT_EQ(g_probes.size(), 1u);
        EXPECT_EQ(g_probes[0].*f.text, twenty);
    }
}

// Pairs of passwords whose stored forms differ only in letter case (found by
// trying every password of two and three letters and digits), and the same
// passwords typed in other letter case.
struct Unlock {
    const char* set;
    const char* typed;
    bool opens;
};
const Unlock kUnlocks[] = {
    {"as", "a0", false},  // stored "Pz", typed "pZ"
    {"a0", "as", false},   {"ap", "a3", false},   {"bs", "b3", false}, {"aaz", "99z", false},
    {"abx", "ark", false}, {"aa8", "228", false}, {"as", "AS", true},  {"as", "aS", true},
    {"abx", "ABX", true},  {"Aa8", "aA8", true},  {"a0", "a0", true},
};

TEST(GetPassword, OnlyThePasswordItselfInAnyLetterCaseEndsTheSaver) {
    Passwords w;
    w.protect(true);
    for (const Unlock& c : kUnlocks) {
        w.restart();
        w.storePassword(c.set);
        w.type(c.typed);
        w.key(VK_RETURN);
        if (!c.opens) w.key(VK_RETURN);  // the notice's OK
        EXPECT_EQ(fnGetPassword(w.saver), c.opens ? 1 : 0) << "set " << c.set << ", typed " << c.typed;
    }
}

TEST(ChangePassword, TheOldPasswordMustBeTheStoredOneInAnyLetterCase) {
    Passwords w;
    for (const Unlock& c : kUnlocks) {
        w.restart();
        w.storePassword(c.set);
        w.type(c.typed);
        w.key(VK_TAB);
        w.type("new");
        w.key(VK_TAB);
        w.type("new");
        w.key(VK_RETURN);
        if (!c.opens) {
            w.key(VK_RETURN);  // the message box
            w.key(VK_ESCAPE);
        }
        EXPECT_EQ(w.changeDialog(), c.opens ? TRUE : FALSE) << "set " << c.set << ", typed " << c.typed;
        EXPECT_EQ(w.stored(), w.converted(c.opens ? "new" : c.set)) << "set " << c.set << ", typed " << c.typed;
    }
}

// A typed password, in the fields and in every copy on its way there, never
// lands in a core dump: none can be made while a password dialog is open.
TEST(PasswordDialogs, NoCoreDumpWhileOneIsOpen) {
    Passwords w;
    ASSERT_EQ(dumpable(), 1) << "the test process starts dumpable";
    w.storePassword("secret");
    w.protect(true);
    w.type("secret");
    w.probe();
    w.key(VK_RETURN);
    EXPECT_EQ(fnGetPassword(w.saver), 1);
    EXPECT_EQ(dumpable(), 1) << "dumpable again once the dialog is gone";
    w.restart();
    w.type("wrong");
    w.key(VK_RETURN);
    w.probe();  // in the invalid-password notice over the entry dialog
    w.key(VK_RETURN);
    EXPECT_EQ(fnGetPassword(w.saver), 0);
    EXPECT_EQ(dumpable(), 1);
    w.restart();
    w.probe();
    w.key(VK_ESCAPE);
    EXPECT_EQ(w.changeDialog(), FALSE);
    EXPECT_EQ(dumpable(), 1);
    ASSERT_EQ(g_probes.size(), 3u);
    EXPECT_EQ(g_probes[0].dumpable, 0) << "while the password is typed";
    EXPECT_EQ(g_probes[1].dumpable, 0) << "under the invalid-password notice";
    EXPECT_EQ(g_probes[2].dumpable, 0) << "in the change-password dialog";
}

TEST(ChangePassword, SetFormStoresTheNewPasswordFromTheNewField) {
    Passwords w;
    w.probe();
    w.type("abc");
    w.probe();
    w.key(VK_TAB);
    w.type("ABC");
    w.key(VK_RETURN);
    EXPECT_EQ(w.changeDialog(), TRUE);
    EXPECT_EQ(w.stored(), w.converted("abc"));
    ASSERT_EQ(g_probes.size(), 2u);
    // Opened: old field greyed, OK greyed, Enter means Cancel, focus on the new field.
    EXPECT_FALSE(g_probes[0].oldEnabled);
    EXPECT_FALSE(g_probes[0].okEnabled);
    EXPECT_EQ(g_probes[0].defId, IDCANCEL);
    EXPECT_EQ(g_probes[0].focusId, IDC_NEWPW);
    // With text in the new field: OK is enabled and the default.
    EXPECT_TRUE(g_probes[1].okEnabled);
    EXPECT_EQ(g_probes[1].defId, IDOK);
}

TEST(ChangePassword, SetFormDifferingPasswordsEmptyBothAndKeepTheDialog) {
    Passwords w;
    w.type("abc");
    w.key(VK_TAB);
    w.type("xyz");
    w.key(VK_RETURN);  // the message box
    w.key(VK_RETURN);  // its OK
    w.probe();
    w.key(VK_ESCAPE);
    EXPECT_EQ(w.changeDialog(), FALSE);
    EXPECT_EQ(w.stored(), "<none>") << "nothing is written";
    EXPECT_EQ(w.count("MessageBox \"新しいパスワードと再入力した"), 1u);
    ASSERT_EQ(g_probes.size(), 1u);
    EXPECT_EQ(g_probes[0].next, "");
    EXPECT_EQ(g_probes[0].retype, "");
    EXPECT_EQ(g_probes[0].focusId, IDC_NEWPW);
}

TEST(ChangePassword, ChangeFormWrongOldPasswordEmptiesAllThree) {
    Passwords w;
    w.storePassword("old");
    w.probe();
    w.type("bad");
    w.probe();
    w.key(VK_TAB);
    w.type("new");
    w.key(VK_TAB);
    w.type("new");
    w.key(VK_RETURN);
    w.key(VK_RETURN);  // the message box
    w.probe();
    w.key(VK_ESCAPE);
    EXPECT_EQ(w.changeDialog(), FALSE);
    EXPECT_EQ(w.stored(), w.converted("old"));
    ASSERT_EQ(g_probes.size(), 3u);
    EXPECT_EQ(g_probes[0].focusId, IDC_OLDPW);
    EXPECT_FALSE(g_probes[0].newEnabled);
    EXPECT_FALSE(g_probes[0].retypeEnabled);
    EXPECT_TRUE(g_probes[0].okEnabled) << "OK is always available in the change form";
    EXPECT_TRUE(g_probes[1].newEnabled) << "text in the old field enables the new ones";
    EXPECT_EQ(w.count("MessageBox \"古いパスワードが正しくありませんでした"), 1u);
    EXPECT_EQ(g_probes[2].old, "");
    EXPECT_EQ(g_probes[2].next, "");
    EXPECT_EQ(g_probes[2].retype, "");
    EXPECT_EQ(g_probes[2].focusId, IDC_OLDPW);
}

TEST(ChangePassword, ChangeFormStoresAPasswordRetypedInOtherCase) {
    Passwords w;
    w.storePassword("old");
    w.type("OLD");
    w.key(VK_TAB);
    w.type("New1");
    w.key(VK_TAB);
    w.type("nEW1");
    w.key(VK_RETURN);
    EXPECT_EQ(w.changeDialog(), TRUE);
    EXPECT_EQ(w.stored(), w.converted("new1"));
    EXPECT_EQ(w.traceText.find("New1"), std::string::npos);
}

// A new password that cannot be stored is told (hand icon, the dialog's
// language, the file and the reason); the dialog stays open with what was
// typed, and the old password stays the stored one.
TEST(ChangePassword, APasswordThatCannotBeStoredIsToldAndTheOldOneStays) {
    namespace fs = std::filesystem;
    struct Row {
        const char* name;
        std::function<void(const Passwords&)> setUp;
        const char* reason;
        bool limitGrowth = false;
    };
    const Row rows[] = {
        {"the writer's lock cannot be taken",
         [](const Passwords& w) {
             fs::remove(w.windir.path() / ".control.ini.lock");
             fs::create_symlink("/nonexistent", w.windir.path() / ".control.ini.lock");
         },
         "ファイルをロックできません。"},
        {"the disk is full", [](const Passwords&) {}, "ディスクに空きがありません。", true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Passwords w;
        w.storePassword("old");
        r.setUp(w);
        w.type("old");
        w.key(VK_TAB);
        w.type("longer");
        w.key(VK_TAB);
        w.type("longer");
        w.key(VK_RETURN);  // OK: the box
        w.key(VK_RETURN);  // its OK
        w.probe();
        w.key(VK_ESCAPE);
        INT result;
        {
            std::optional<qms::test::FileSizeLimit> limit;
            if (r.limitGrowth) limit.emplace(fs::file_size(w.windir.path() / "control.ini"));
            result = w.changeDialog();
        }
        EXPECT_EQ(result, FALSE) << "open until Esc";
        EXPECT_EQ(w.stored(), w.converted("old"));
        EXPECT_EQ(w.count("MessageBox \"設定ファイル control.ini に書き込めませんでした。\\x0A\\x0A理由: " +
                          std::string(r.reason) +
                          "\\x0A\\x0A変更は保存されていません。\" caption \"パスワード変更\" "
                          "type 0x0010"),
                  1u)
            << w.traceText;
        EXPECT_EQ(w.count("EndDialog"), 1u) << "ended once, by Esc";
        ASSERT_EQ(g_probes.size(), 1u);
        EXPECT_EQ(g_probes[0].next, "longer") << "what was typed stays for another try";
        EXPECT_EQ(g_probes[0].retype, "longer");
    }
}

// Help opens the topic in the help window above the dialog; the dialog's
// loop goes on while the window takes its own keys (it scrolls, Esc closes
// it), and the dialog then has the keyboard again. Help still up when the
// dialog ends is closed by HELP_QUIT. In a child: the pages' folder goes
// through the environment, and a help request that succeeded is remembered
// for the rest of the program's run.
TEST(ChangePassword, HelpShowsItsWindowWhileTheDialogRunsAndQuitsAtTheEnd) {
    for (bool closeFirst : {true, false}) {
        SCOPED_TRACE(closeFirst ? "help closed with Esc" : "help left open");
        ISOLATED({
            Passwords w;
            DestroyWindow(w.saver);  // as in configure mode: the dialog on the desktop
            qms::test::TempDir pages;
            std::string html = "<title>ヘルプ</title><h1>パスワード</h1>";
            for (int i = 0; i < 40; ++i) html += "<p>説明</p>";
            pages.write("control-9000.html", html);
            qms::win::help::setHelpFolder(pages.path());
            w.context->trace().enable("help");
            w.key('H', true);  // the help button by its mnemonic
            w.key(kHelpProbeKey);
            w.key(VK_DOWN);
            w.key(VK_DOWN);
            w.key(kHelpProbeKey);
            if (closeFirst)
                w.key(VK_ESCAPE);  // to the help window
            else
                w.key(kClickDialogKey);
            w.probe();
            w.key(VK_ESCAPE);  // to the dialog
            EXPECT_EQ(w.changeDialog(), FALSE);
            ASSERT_EQ(g_helpProbes.size(), 2u);
            for (const HelpProbe& p : g_helpProbes) {
                EXPECT_EQ(p.loop, MSGF_DIALOGBOX) << "the dialog's loop runs";
                EXPECT_TRUE(p.open && p.active && p.onTop && p.enabled && p.dialogShown);
            }
            EXPECT_EQ(g_helpProbes[0].scroll, 0);
            EXPECT_EQ(g_helpProbes[1].scroll, 2) << "the help window took the arrow keys";
            ASSERT_EQ(g_probes.size(), 1u);
            EXPECT_EQ(g_probes[0].focusId, IDC_PWHELP) << "the dialog has the keyboard again, on its help button";
            EXPECT_EQ(w.count("help window 0x"), 4u) << "opened, scrolled twice, closed";
            EXPECT_EQ(w.count("closed"), 1u);
            EXPECT_EQ(w.count("HELP_QUIT"), 1u);
            EXPECT_EQ(w.count("HELP_QUIT (nothing open)"), closeFirst ? 1u : 0u);
            EXPECT_EQ(w.count("MessageBox"), 0u);
        });
    }
}

TEST(ChangePassword, HelpThatCannotStartSaysSoAndSendsNoQuit) {
    Passwords w;
    w.host.helpFail = true;
    w.context->trace().enable("help");
    w.key('H', true);
    w.key(VK_RETURN);  // the message box
    w.key(VK_ESCAPE);
    EXPECT_EQ(w.changeDialog(), FALSE);
    EXPECT_EQ(w.count("MessageBox \"ヘルプを起動するのに"), 1u);
    EXPECT_EQ(w.count("caption \"QuellMoor Movie\""), 1u);
    EXPECT_EQ(w.count("HELP_QUIT"), 0u);
}

}  // namespace
