// SPDX-License-Identifier: GPL-3.0-or-later
// Message-sequence tests of a run that the host ends (a signal, the end of a
// headless script) while the saver runs, with or after a password prompt:
// the program's entry must get control back with the host's status, every
// clean-up must run once, and no window may open while the windows are
// being destroyed.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "res/dialogs.h"
#include "support/recorder.h"
#include "saver_world.h"
#include "script_feeder.h"
#include "scrnsave/skeleton.h"
#include "host/signals.h"
#include "win/user/run_end.h"

namespace {

using qms::host::InputEvent;
using K = qms::host::InputEvent::Kind;

struct SaverRun : qms::test::SaverWorld {
    qms::test::MessageLog log;
    // The script's end comes after the last step, as in a headless run.
    qms::test::ScriptFeeder feeder{host, log, "WindowsScreenSaverClass"};
    SaverRun() {
        feeder.endScript = true;
        for (const char* channel : {"win", "ime", "host", "dialog", "hook", "wave", "movie"})
            context->trace().enable(channel);
        RegisterDialogTemplates();
        WritePrivateProfileString(szAppName, "PWProtected", "1", "control.ini");
        host.ime = true;
    }
    // A click at (x, y); at (-1, -1), on the Cancel button of the dialog
    // active when it is given.
    void click(int x, int y) {
        auto onCancel = [](InputEvent& e) {
            RECT r{};
            GetWindowRect(GetDlgItem(GetActiveWindow(), IDCANCEL), &r);
            e.x = (r.left + r.right) / 2;
            e.y = (r.top + r.bottom) / 2;
        };
        InputEvent e;
        e.kind = K::ButtonDown;
        e.x = x;
        e.y = y;
        feeder.push(e, x < 0 ? onCancel : std::function<void(InputEvent&)>());
        e.kind = K::ButtonUp;
        feeder.push(e, x < 0 ? onCancel : std::function<void(InputEvent&)>());
    }
    // The saver window, watched from the first step on; 0 before it came.
    HWND saverWindow() const { return feeder.watched().empty() ? 0 : feeder.watched().back(); }
    void hostEvent(K kind, int signal = 0) {
        InputEvent e;
        e.kind = kind;
        e.signal = signal;
        feeder.push(e);
    }
    size_t lines(const std::string& what) const {
        size_t n = 0;
        std::istringstream in(traceText);
        for (std::string line; std::getline(in, line);)
            if (line.find(what) != std::string::npos) ++n;
        return n;
    }
};

enum class Before {
    PromptCancelledByMouse,
    PromptOpen,
    ToolboxFailureBoxOpen,  // a message box inside the saver window's creation
    ConfigureDialogOpen,
};

struct Case {
    const char* name;
    Before before;
    K end;
    int signal;
    bool reportedTwice;  // the host reports the end again (a signal stays pending)
    int status;          // the run's exit status
};

const Case kCases[] = {
    {"cancelled by mouse, then SIGTERM", Before::PromptCancelledByMouse, K::Shutdown, 15, false, 143},
    {"cancelled by mouse, then SIGHUP seen twice", Before::PromptCancelledByMouse, K::Shutdown, 1, true, 129},
    {"cancelled by mouse, then the script ends", Before::PromptCancelledByMouse, K::ScriptEnd, 0, true, 124},
    {"prompt open, then SIGINT", Before::PromptOpen, K::Shutdown, 2, true, 130},
    {"toolbox failure box open, then SIGTERM", Before::ToolboxFailureBoxOpen, K::Shutdown, 15, false, 143},
    {"configure dialog open, then SIGTERM", Before::ConfigureDialogOpen, K::Shutdown, 15, true, 143},
};

TEST(HostEndsTheRun, TheEntryReturnsAndEveryCleanUpRunsOnce) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SaverRun r;
        bool saver = c.before != Before::ConfigureDialogOpen;
        bool prompt = c.before == Before::PromptCancelledByMouse || c.before == Before::PromptOpen;
        if (prompt) r.click(320, 240);  // the prompt opens
        if (c.before == Before::PromptCancelledByMouse) r.click(-1, -1);
        if (c.before == Before::ToolboxFailureBoxOpen) {
            r.drives("E=cdrom," + r.windir.str() + "/disc\r\n");
            r.windir.write("disc/QMMV.SD", "[Define]\r\nNumMovie=1\r\n");
            r.host.fault = "no-init";
        }
        r.hostEvent(c.end, c.signal);
        if (c.reportedTwice) r.hostEvent(c.end, c.signal);

        // The layer never ends the process itself: the run's end comes
        // back to the entry's caller, as in the program's main.
        r.context->setScreenMode(saver ? qms::host::Mode::Saver : qms::host::Mode::Configure);
        INT result = WINMAIN(0x0100, 0, const_cast<char*>(saver ? "/s" : "/c"), SW_SHOWNORMAL);
        EXPECT_EQ(result, saver ? c.status : 1);  // the configure dialog's entry returns 1 as ever
        EXPECT_EQ(r.lines("UnhookWindowsHook WH_MSGFILTER"), 1u) << "the entry's own end steps ran";
        EXPECT_EQ(qms::win::user::endTask(), std::optional<int>(c.status));
        EXPECT_EQ(r.lines("host: ending the run with status"), 1u);
        if (saver) {
            EXPECT_EQ(r.lines("class \"#32770\""), prompt ? 1u : 0u) << "one password prompt at most";
            ASSERT_NE(r.saverWindow(), 0);
            EXPECT_EQ(r.log.count(r.saverWindow(), WM_DESTROY), 1u) << "the saver window's clean-up, once";
            EXPECT_EQ(r.lines("WINNLSEnableIME 0x0000 on"), 1u) << "the input method put back";
            EXPECT_TRUE(r.host.ime);
            if (c.before == Before::ToolboxFailureBoxOpen) {
                EXPECT_EQ(r.lines("MessageBox \""), 1u);
                EXPECT_EQ(r.lines("waveOutSetVolume(0, 0xFFFEFFFE)"), 1u) << "the volume put back";
            }
        } else {
            EXPECT_EQ(r.lines("DialogBox 2003 result -1"), 1u);
        }
        EXPECT_FALSE(IsWindow(0x1000));
    }
}

}  // namespace

namespace {

// A second signal: before the program has taken up the first (it does not
// come back to its loop) it ends the process at once; once the shutdown is
// under way it cannot cut the clean-ups short.
TEST(ShutdownSignals, ASecondSignalEndsAStuckProgramButNotAShutdownUnderWay) {
    EXPECT_EXIT(
        {
            qms::host::installShutdownSignals();
            raise(SIGTERM);
            raise(SIGTERM);
            exit(0);
        },
        ::testing::KilledBySignal(SIGTERM), "");
    EXPECT_EXIT(
        {
            qms::host::installShutdownSignals();
            raise(SIGTERM);
            int first = qms::host::pendingShutdownSignal();  // the host takes it up
            raise(SIGINT);
            raise(SIGTERM);
            exit(first == SIGTERM && qms::host::pendingShutdownSignal() == SIGTERM ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
