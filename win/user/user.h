// SPDX-License-Identifier: GPL-3.0-or-later
// USER's internal state: classes, windows, the queue, timers, hooks, focus.
//
// The message model, in one place:
// - SendMessage calls the window procedure at once (also from inside modal
//   loops); WM_CREATE runs inside CreateWindowEx.
// - GetMessage returns, in this order: posted messages (and scheduled ones
//   that are due), the quit message, input, WM_PAINT for a window with an
//   invalid region, WM_TIMER for a due timer (one per timer at most). With
//   nothing to return it presents the screen, then gives the scheduled
//   messages that yield (work that is behind: it never holds up input,
//   paint, timers or the screen), and else waits on the host until input
//   arrives, the host wakes it, or the next timer or scheduled message is due.
// - Modal loops (dialog boxes, message boxes) are GetMessage loops of their
//   own; they pass every message to the WH_MSGFILTER hooks first, and other
//   windows keep receiving their messages meanwhile.
// - When the host ends the run (a signal, the end of a script), every loop
//   gets the quit message first from then on, so all of them unwind to the
//   program's entry; endTask() then destroys the windows that are left.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/host.h"
#include "win/context.h"
#include "win/user/user16.h"

namespace qms::win::user {

struct WindowClass {
    WNDCLASS wc{};
    std::string name;  // as registered (CP932)
};

struct Window {
    HWND hwnd = 0;
    const WindowClass* cls = nullptr;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    RECT rect{};      // window rectangle in screen coordinates
    HWND parent = 0;  // child windows: the parent
    HWND owner = 0;   // pop-ups: the owner
    WORD id = 0;
    HINSTANCE instance = 0;
    std::string text;            // CP932
    std::vector<HWND> children;  // in creation (tab) order
    bool destroying = false;
    // Painting.
    bool invalid = false;
    bool needErase = false;
    bool needNcPaint = false;
    RECT invalidRect{};  // client coordinates
    // Private per-window data of the layer's own classes (dialogs, controls).
    std::shared_ptr<void> data;
    uint8_t kanaMnemonic = 0;  // a dialog control's second mnemonic (CP932 byte)
};

struct Timer {
    HWND hwnd = 0;
    UINT id = 0;
    UINT interval = 0;
    uint32_t due = 0;
    FARPROC proc = nullptr;
};

struct Scheduled {
    MSG msg{};
    uint32_t due = 0;
    bool timed = true;    // false: only a wake-up posts it
    bool yields = false;  // posted only once the queue has nothing else to give
    bool onWake = false;  // the host's next wake-up posts it too
};

// The characters that the host typed with one key press: TranslateMessage
// makes them into character messages for the key's window, as Windows does.
struct KeyText {
    std::string bytes;  // code page 932
    bool alt = false;   // typed as Alt+key: menu characters
    MSG key{};          // the key press, once it is taken from the queue
};

struct UserState {
    std::map<std::string, std::unique_ptr<WindowClass>> classes;  // key: upper-cased name
    std::map<HWND, std::unique_ptr<Window>> windows;
    std::vector<HWND> zorder;  // top-level windows, top first
    HWND nextHandle = 0x1000;

    std::deque<MSG> posted;
    std::deque<MSG> input;
    std::deque<KeyText> keyTexts;        // one per key press in `input`, oldest first
    std::optional<KeyText> translating;  // that of the key press taken last
    bool textFollowsKey = false;         // the last host event was a key press
    std::vector<Scheduled> scheduled;
    std::vector<Timer> timers;
    std::optional<INT> quit;
    // The exit status once the host has ended the run (a signal, the end of
    // a headless script): from then on every loop, modal or not, gets the
    // quit message.
    std::optional<INT> ending;
    // No window is made once the run is ending or the task's windows are
    // being destroyed: no prompt or box can open, nor run a loop of its own.
    bool closing = false;

    std::vector<FARPROC> msgFilterHooks;             // newest first
    std::map<std::string, UINT> registeredMessages;  // key: upper-cased name
    UINT nextRegistered = 0xC000;

    HWND focus = 0;
    HWND active = 0;
    HWND capture = 0;
    HCURSOR cursor = 1;  // the arrow, as the desktop left it
    bool altDown = false;
    bool shiftDown = false;
    bool ctrlDown = false;
    bool buttonDown[3] = {false, false, false};
    bool hostStarted = false;
    bool desktopShown = false;  // configure mode: the desktop behind the windows
};

UserState& state();
Window* find(HWND hwnd);
Window& get(HWND hwnd);  // asserts that it exists
bool isChild(const Window& w);
HWND topLevelOf(HWND hwnd);
// The client rectangle of a window, in screen coordinates.
RECT clientRectScreen(const Window& w);
// Non-client insets (frame, caption) that the style gives.
RECT frameInsets(DWORD style, DWORD exStyle);
// Configure mode: tells the host where the visible top-level windows are.
void reportTopLevels();
// The window that takes mouse input at a screen point (deepest enabled child).
HWND windowFromPoint(int x, int y);
// Destroys every window of the program (a shutdown) so that clean-ups run.
void destroyAllWindows();

// Trace helpers: the msg channel names messages this way.
std::string messageName(UINT msg);
std::string describe(HWND hwnd);

// A message as the queue makes it: stamped with the tick count and the
// cursor position.
MSG makeMsg(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
// True when a message passes GetMessage's filter (a window and its
// children, a range of message numbers; 0 and 0 for all).
bool inFilter(const MSG& m, HWND hwnd, UINT first, UINT last);

// The program's own queue work: pulls host input into the input queue.
void pumpHostInput(bool wait, std::optional<uint32_t> deadline);
// The host woke the program: the scheduled messages that wait for a
// wake-up are due now.
void releaseWaking();
// Takes the first waiting input message that passes the filter, given its
// window (removed from the queue when `remove`); input that no window
// takes is dropped on the way.
bool takeInput(LPMSG out, HWND hwnd, UINT first, UINT last, bool remove);
// Ends the run for the host (shutdown, end of script), once: the quit
// message with `exitCode` unwinds the loops up to the program's entry, and
// endTask() then destroys the windows that are left.
void endRun(int exitCode);

// Paint bookkeeping.
void invalidateWindowTree(HWND hwnd, bool erase);
void invalidateBelow(const RECT& screenRect);
// Fills what no window covers of a screen rectangle with the desktop colour.
void paintDesktop(const RECT& screenRect);

// Calls the WH_MSGFILTER chain; true when a hook consumed the message.
bool callMsgFilter(MSG& msg, INT code);

// The modal loop of dialog boxes, message boxes and menus: until `done()`
// or the quit message (posted again for the loop outside this one), each
// message goes to the WH_MSGFILTER hooks with `filterCode`, then to
// `handle`, and unless that took it, is translated and dispatched.
void runModalLoop(INT filterCode, const std::function<bool()>& done, const std::function<bool(MSG&)>& handle);

// Registers the layer's own window classes (dialogs and controls) once.
void registerSystemClasses();
// Raises a top-level window (and what it owns) in the z-order.
void bringToTop(HWND hwnd);
// SetActiveWindow's work; `evenIfRefused` takes the activation also from a
// window that refuses to give it up (WM_NCACTIVATE answering 0).
HWND activateWindow(HWND hwnd, bool evenIfRefused);

}  // namespace qms::win::user
