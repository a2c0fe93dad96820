// SPDX-License-Identifier: GPL-3.0-or-later
// The machine under the Windows layer: screen, input, clock, audio.
//
// One narrow contract with three implementations: SdlHost (a real display),
// HeadlessHost (virtual clock, scripted input, snapshots) and NullHost (the
// tests' and fuzz targets' machine in memory). The Windows layer
// asks the host for time and input only from its message loop, and draws into
// the host's framebuffer; the host never calls the application.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ctime>
#include <string>
#include <vector>

#include "host/framebuffer.h"

namespace qms::host {

enum class Button { Left, Right, Middle };

struct InputEvent {
    enum class Kind {
        MouseMove,   // x, y: new cursor position in screen coordinates
        ButtonDown,  // x, y, button, dblclick
        ButtonUp,    // x, y, button
        KeyDown,     // vk (Windows virtual key), alt/shift/ctrl held
        KeyUp,       // vk, alt/shift/ctrl
        Text,        // text: UTF-8 the keyboard layout typed; alt: typed with Alt
        Deactivate,  // another application takes the activation
        SysCommand,  // syscmd: an SC_* value for the active window
        Shutdown,    // the session ends (signal: the signal number)
        ScriptEnd,   // headless: the script ran out while the program runs
        Abort,       // the host cannot go on (a script line failed): status
        Wake,        // another thread has work ready for the program (wake())
    };
    Kind kind = Kind::MouseMove;
    int x = 0;
    int y = 0;
    Button button = Button::Left;
    bool dblclick = false;
    int vk = 0;
    bool alt = false;
    bool shift = false;
    bool ctrl = false;
    std::string text;
    uint16_t syscmd = 0;
    int signal = 0;
    int status = 0;
};

// Sound output of the saver: interleaved signed 16-bit samples. The device
// plays what is queued at its rate, by the host's clock; queuedSamples() is
// what is queued and not yet played. The headless host has no device: open
// fails and nothing is kept. The null host's device is in memory.
class AudioOut {
public:
    virtual ~AudioOut() = default;
    virtual bool open(int rate, int channels) = 0;  // false: no device, run silently
    virtual void queue(const int16_t* samples, size_t count) = 0;
    virtual size_t queuedSamples() const = 0;
    virtual void clear() = 0;  // drops what is not yet played
    virtual void close() = 0;  // stops; open() may follow again
};

enum class Mode { Saver, Configure };

// A visible top-level window of the program, in screen coordinates.
struct TopLevel {
    int left = 0, top = 0, right = 0, bottom = 0;
    // The caption bar, where a drag moves the window (empty: no caption).
    int dragLeft = 0, dragTop = 0, dragRight = 0, dragBottom = 0;
    std::string title;  // UTF-8
    bool operator==(const TopLevel&) const = default;
};

class Host {
public:
    virtual ~Host() = default;

    // Called when the program makes its first top-level window, before it
    // draws: saver mode covers the display, configure mode opens a window.
    // The screen's size holds from then on (a host that shows configure
    // mode's windows enlarged gives the program a smaller screen). The
    // layer-shell host serves saver mode only: configure mode is false.
    virtual bool start(Mode mode) = 0;
    // The saver's monitor (the primary one; the layer-shell host's first
    // output; the headless and null hosts' settings).
    virtual int screenWidth() const = 0;
    virtual int screenHeight() const = 0;
    // Of the screen's size; the same object for the whole run.
    virtual Framebuffer& framebuffer() = 0;
    // Configure mode: the visible top-level windows, the top-most first, told
    // before each present; the host shows them as a window of the desktop.
    virtual void arrange(const std::vector<TopLevel>& windows) {}
    // Show what the framebuffer holds now (after drawing settles). The
    // headless and null hosts have no display: the framebuffer is all there
    // is to see (a snapshot reads it).
    virtual void present() = 0;
    // The same, when only [left, right) x [top, bottom) changed; the area
    // may reach past the screen's edges (it is clipped).
    virtual void presentArea(int left, int top, int right, int bottom) { present(); }

    // Milliseconds since the system started (headless: the virtual clock),
    // modulo 2^32: compare with host/ticks.h.
    virtual uint32_t ticks() = 0;
    // Local date and time at this moment, normalised; it runs with ticks()
    // (headless: from QMS_LOCALTIME). The null host's is what its owner set:
    // it does not run with the clock.
    virtual std::tm localTime() = 0;

    // Blocks until an input event arrives or the clock reaches `deadline`
    // (no deadline: wait for input); a deadline already reached returns at
    // once. Called only when the program is idle. The clock never goes back,
    // and events come in the order they happened. A wait that ends at its
    // deadline ends there, not before (a virtual clock stops exactly on it).
    // With no input left to come, the hosts without a display end the wait
    // with ScriptEnd.
    virtual std::optional<InputEvent> waitEvent(std::optional<uint32_t> deadline) = 0;
    // Non-blocking: one pending input event, if any; a virtual clock stands
    // still. (The headless host runs a script line only in waitEvent.)
    virtual std::optional<InputEvent> pollEvent() = 0;
    // Callable from any thread: a Wake event comes, ending the waitEvent
    // under way or, when none is, coming with the next waitEvent or
    // pollEvent. Wakes that come before the event is taken are one event.
    virtual void wake() = 0;

    // The cursor: inside the screen, where the last mouse event or
    // setCursorPos put it.
    virtual void cursorPos(int& x, int& y) const = 0;
    // Moves the display's pointer there too, and no input event comes of it.
    // A Wayland client cannot move the pointer: the layer-shell host moves
    // only its own idea of it. The point is already clipped to the screen.
    virtual void setCursorPos(int x, int y) = 0;
    // The pointer's picture over the screen (the headless host has none).
    virtual void showCursor(bool visible) = 0;
    // Takes or releases the keyboard and mouse; false, at once, when another
    // program holds them. Releasing never fails. The headless host has
    // nothing to take; the layer-shell surfaces hold the keyboard while they
    // are shown, whatever is asked.
    virtual bool grabInput(bool on) = 0;

    // The input method (host text input): state now, and switching it; off
    // at the start unless told (headless: QMS_IME). Typed text comes either way.
    virtual bool textInputOn() const = 0;
    virtual void setTextInput(bool on) = 0;

    virtual AudioOut& audio() = 0;

    // Machine settings the Windows layer reads (headless: from the
    // environment; null: its owner's); these defaults on a real machine.
    virtual bool penLoaded() const { return false; }
    virtual bool helpFails() const { return false; }
    // Wave-out start value; nullopt when the device cannot report it.
    virtual std::optional<uint32_t> waveOutStart() const { return 0xFFFFFFFFu; }
    // "" or "no-init" / "no-enter": the movie toolbox fails at that step.
    virtual std::string movieFault() const { return {}; }
    // True when saver mode draws into a window that a screen-saver daemon
    // gave: the daemon owns the input there, and runs one saver per window.
    virtual bool inDaemonWindow() const { return false; }

    // Writes the window tree to the trace, for the script's `dump` line.
    void setDumpProvider(std::function<void()> f) { dumpProvider_ = std::move(f); }
    // Host messages for the trace's host channel.
    void setLog(std::function<void(const std::string&)> f) { log_ = std::move(f); }

protected:
    void log(const std::string& text) const {
        if (log_) log_(text);
    }
    std::function<void()> dumpProvider_;
    std::function<void(const std::string&)> log_;
};

}  // namespace qms::host
