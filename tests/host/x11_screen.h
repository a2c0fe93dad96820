// SPDX-License-Identifier: GPL-3.0-or-later
// What a client of its own sees of an X server's screen: its pixels, the
// pointer and its picture, and whether the keyboard and pointer are free.
// The host tests look through it at what the SDL host did to the display.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>

namespace qms::test {

class X11Screen {
public:
    // Null when DISPLAY names no server that answers.
    static std::unique_ptr<X11Screen> open();
    ~X11Screen();
    int width() const;
    int height() const;
    // The screen's pixel (0x00RRGGBB) at a point of the root window.
    std::optional<uint32_t> pixel(int x, int y) const;
    void pointer(int& x, int& y) const;
    // The pointer's picture has a pixel that is not see-through (XFixes).
    std::optional<bool> cursorShown() const;
    // Which of the keyboard and the pointer this client could take now (it
    // lets them go again at once).
    struct Free {
        bool keyboard, pointer;
    };
    Free free() const;
    // This client holds the keyboard and the pointer (true when it has
    // both), or lets them go.
    bool hold(bool on);

private:
    struct Connection;
    explicit X11Screen(std::unique_ptr<Connection> c);
    std::unique_ptr<Connection> c_;
};

}  // namespace qms::test
