// SPDX-License-Identifier: GPL-3.0-or-later
// Random key and mouse sequences against the dialogs, through their real
// modal loops: the configure dialog (its change-password dialog and their
// message boxes reachable), or the password-entry dialog and the
// invalid-password notice over a full-screen owner window as the saver's.
// The input comes from the fuzz data; when it runs out the host releases the
// mouse buttons and presses Esc until every dialog has ended (a dialog that
// will not end is a hang and aborts). Afterwards control.ini must still be a profile
// file: every line a [section], key=value, a comment or blank, CRLF endings.
//
// Built by hand with:
//   clang++-14 -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -I/work/main \
//     fuzz/dialogs_fuzz.cpp scrnsave/*.cpp saver/*.cpp res/*.cpp movies/*.cpp movies/*/*.cpp \
//     win/*.cpp win/*/*.cpp host/*.cpp host/*/*.cpp -o dialogs_fuzz \
//     $(pkg-config --cflags --libs libavformat libavcodec libswscale libswresample libavutil \
//       sdl2 SDL2_ttf fontconfig libpng)
//   ./dialogs_fuzz fuzz/corpus/dialogs
// (fuzz/run.sh builds it through CMake with -DQMS_FUZZ=ON.)
//
// The first byte picks the dialog and the start: bit 0 the configure dialog
// or the password entry, bit 1 protection on, bit 2 a stored password
// ("abc"), bit 3 help that cannot start, bit 4 input in bursts, bit 5 the
// English resources. Then each event takes 1 to 3 bytes: the low nibble of
// the first (modulo 10) says what it is, 0-2 a key (the next byte picks it;
// high bits alt, shift, ctrl, held down), 3 typed text, 4-6 the mouse (x and
// y bytes; bits 6-7 move, click, press or release, bit 5 the right button,
// bit 4 a double click), 7 a system command, 8 another application takes the
// activation, 9 the clock runs on (next byte * 8 ms).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_host.h"
#include "res/dialogs.h"
#include "res/qmsaver.h"
#include "res/resources.h"
#include "saver/scapp.h"
#include "scrnsave/password.h"
#include "win/kernel/language.h"
#include "win/user/user.h"

namespace {

using qms::host::InputEvent;
using K = qms::host::InputEvent::Kind;

constexpr int kWidth = 640, kHeight = 480;
constexpr int kEndingSteps = 100;  // rounds of Esc allowed before a dialog counts as hung

// Input decoded from the fuzz data, with waits of the virtual clock between.
// Without bursts one event at a time, only once the program is idle, as the
// scripted host gives them; in bursts every event up to the next wait at
// once, as a real display gives what a fast typist typed.
class FuzzInputHost : public qms::host::NullHost {
public:
    FuzzInputHost() : NullHost(kWidth, kHeight) { sound.keep = false; }
    bool exhausted() const { return input.empty(); }
    int endings = 0;

protected:
    // Once the data is used up: release the buttons, then, round by round,
    // Esc, after giving the activation back to the topmost enabled window when
    // another application took it (as the user would, by a click on it).
    bool inputRanOut() override {
        if (endings++ == 0) {
            for (auto b : {qms::host::Button::Left, qms::host::Button::Right, qms::host::Button::Middle})
                push(K::ButtonUp, cx, cy, b);
        }
        if (endings > kEndingSteps) {
            fprintf(stderr, "dialogs_fuzz: the dialogs did not end after %d rounds of Esc\n", kEndingSteps);
            abort();
        }
        if (!GetActiveWindow()) {
            for (HWND top : qms::win::user::state().zorder) {
                if (!IsWindowVisible(top) || !IsWindowEnabled(top)) continue;
                SetActiveWindow(top);
                break;
            }
        }
        push(K::KeyDown, cx, cy, qms::host::Button::Left, VK_ESCAPE);
        push(K::KeyUp, cx, cy, qms::host::Button::Left, VK_ESCAPE);
        return true;
    }

private:
    void push(K kind, int x, int y, qms::host::Button b = qms::host::Button::Left, int vk = 0) {
        InputEvent e;
        e.kind = kind;
        e.x = x;
        e.y = y;
        e.button = b;
        e.vk = vk;
        input.push_back(e);
    }
};

// Keys worth pressing in these dialogs.
const int kKeys[] = {VK_RETURN, VK_ESCAPE, VK_TAB,  VK_SPACE, VK_BACK,  VK_DELETE, VK_LEFT,    VK_RIGHT,
                     VK_UP,     VK_DOWN,   VK_HOME, VK_END,   VK_PRIOR, VK_NEXT,   VK_F1,      VK_F4,
                     'O',       'N',       'L',     'V',      'R',      'S',       'H',        'A',
                     'B',       'C',       '1',     '0',      VK_MENU,  VK_SHIFT,  VK_CONTROL, 0xDF};
// Typed texts: letters, a blank, half-width kana (also the dialog's second mnemonics), a double-byte character.
const char* const kTexts[] = {"a", "B", "abc", "Hello", " ", "ﾛ", "ｾ", "パ", "Ｚ", "12345678901234567890123"};
const uint16_t kSysCommands[] = {SC_CLOSE,  SC_TASKLIST,   SC_NEXTWINDOW, SC_PREVWINDOW,
                                 SC_HOTKEY, SC_SCREENSAVE, SC_KEYMENU,    SC_MOVE};

void decode(const uint8_t* d, size_t n, qms::host::Feed& out) {
    size_t i = 0;
    auto next = [&]() -> uint8_t { return i < n ? d[i++] : 0; };
    while (i < n) {
        uint8_t op = next();
        InputEvent e;
        switch ((op & 0x0F) % 10) {
            case 0:
            case 1:
            case 2: {  // a key pressed and released, with modifiers from the high bits
                e.vk = kKeys[next() % (sizeof kKeys / sizeof kKeys[0])];
                e.alt = op & 0x10;
                e.shift = op & 0x20;
                e.ctrl = op & 0x40;
                e.kind = K::KeyDown;
                out.push_back(e);
                if (!(op & 0x80)) {  // else held: released only by a later event or never
                    e.kind = K::KeyUp;
                    out.push_back(e);
                }
                continue;
            }
            case 3:
                e.kind = K::Text;
                e.text = kTexts[next() % (sizeof kTexts / sizeof kTexts[0])];
                break;
            case 4:
            case 5:
            case 6: {  // the mouse: a move, a click, a double click, a press or a release
                e.x = next() * kWidth / 256;
                e.y = next() * kHeight / 256;
                e.button = op & 0x20 ? qms::host::Button::Right : qms::host::Button::Left;
                switch ((op >> 6) & 3) {
                    case 0: e.kind = K::MouseMove; break;
                    case 1:
                        e.kind = K::ButtonDown;
                        e.dblclick = op & 0x10;
                        out.push_back(e);
                        e.kind = K::ButtonUp;
                        break;
                    case 2: e.kind = K::ButtonDown; break;  // pressed and held
                    default: e.kind = K::ButtonUp; break;
                }
                break;
            }
            case 7:
                e.kind = K::SysCommand;
                e.syscmd = kSysCommands[next() % (sizeof kSysCommands / sizeof kSysCommands[0])];
                break;
            case 8: e.kind = K::Deactivate; break;
            default:  // the clock runs on (a held scroll arrow repeats, for instance)
                out.push_back(qms::host::Fed::pause(uint32_t(next()) * 8));
                continue;
        }
        out.push_back(e);
    }
}

bool validProfile(const std::string& f) {
    size_t at = 0;
    while (at < f.size()) {
        size_t end = f.find("\r\n", at);
        if (end == std::string::npos) return false;  // the last line without CRLF
        std::string line = f.substr(at, end - at);
        at = end + 2;
        if (line.find_first_of("\r\n", 0) != std::string::npos || line.find('\0') != std::string::npos) return false;
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            if (line.find(']') == std::string::npos) return false;
            continue;
        }
        if (line.find('=') == std::string::npos || line[0] == '=') return false;
    }
    return true;
}

LRESULT ownerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProc(hwnd, msg, wp, lp); }

}  // namespace

// The font library keeps a cache of its own for the process (as tests/lsan.supp says for the tests).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string& dir = qms::fuzz::fuzzFolder("dialogs_fuzz");
    const uint8_t start = data[0];
    const bool configure = !(start & 1), protect = start & 2, stored = start & 4;

    FuzzInputHost host;
    host.helpFail = start & 8;
    host.bursts = start & 16;
    decode(data + 1, size - 1, host.input);
    {
        qms::win::Context context(host, dir);
        qms::win::ContextScope scope(context);
        context.trace().setSink(nullptr);
        // DIALOGS_FUZZ_TRACE=win,dialog,... writes those channels to standard error, to follow one input.
        if (const char* plan = getenv("DIALOGS_FUZZ_TRACE")) {
            context.trace().configure(plan);
            context.trace().setSink(stderr);
        }

        // The program's start, as its entry makes it.
        InitApplicationGlobals();
        qms::win::kernel::setLanguage((start & 32) ? qms::win::kernel::Language::English
                                                   : qms::win::kernel::Language::Japanese);
        RegisterStringTable();
        RegisterDialogTemplates();
        RegisterIcons();
        hMainInstance = 1;
        LoadString(hMainInstance, IDS_APPNAME, szAppName, sizeof szAppName);
        MyHelpMessage = RegisterWindowMessage(szAppName);
        GetIniEntries();

        std::remove((dir + "/control.ini").c_str());
        if (protect) WritePrivateProfileString(szAppName, szIsPassword, "1", szIniFile);
        if (stored) {
            char pw[21] = "abc";
            ConvertString(pw);
            WritePrivateProfileString(szScreenSaver, szPassword, pw, szIniFile);
        }

        if (configure) {
            // Opened again while input remains: the dialog's statics carry over, as they would.
            do {
                if (DialogBox(hMainInstance, MAKEINTRESOURCE(2003), 0, ScreenSaverConfigureDialog) == -1) abort();
            } while (!host.exhausted() && host.endings == 0);
        } else {
            WNDCLASS wc{};
            wc.lpfnWndProc = ownerProc;
            wc.lpszClassName = "FuzzSaver";
            RegisterClass(&wc);
            HWND saver = CreateWindowEx(WS_EX_TOPMOST, "FuzzSaver", "", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight,
                                        0, 0, hMainInstance, nullptr);
            if (!saver) abort();
            // The saver asks again at each input until the input is used up.
            do {
                fnGetPassword(saver);
            } while (!host.exhausted() && host.endings == 0 && protect);
            DestroyWindow(saver);
        }
    }
    std::string ini = qms::fuzz::readFile(dir + "/control.ini");
    if (!validProfile(ini)) {
        fprintf(stderr, "dialogs_fuzz: control.ini is no longer a profile file:\n%s\n", ini.c_str());
        abort();
    }
    return 0;
}
