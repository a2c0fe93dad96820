// SPDX-License-Identifier: GPL-3.0-or-later
// The keys and system commands that input events carry, as the Windows
// virtual-key codes and SC_* values they stand for, and the names scripts
// give them. Hosts map their own input onto these; the Windows layer's
// header declares the same values for the application.
#pragma once
#include <cstdint>
#include <string_view>

namespace qms::host::keys {

inline constexpr int Back = 0x08;
inline constexpr int Tab = 0x09;
inline constexpr int Return = 0x0D;
inline constexpr int Shift = 0x10;
inline constexpr int Control = 0x11;
inline constexpr int Menu = 0x12;  // Alt
inline constexpr int Escape = 0x1B;
inline constexpr int Space = 0x20;
inline constexpr int Prior = 0x21;
inline constexpr int Next = 0x22;
inline constexpr int End = 0x23;
inline constexpr int Home = 0x24;
inline constexpr int Left = 0x25;
inline constexpr int Up = 0x26;
inline constexpr int Right = 0x27;
inline constexpr int Down = 0x28;
inline constexpr int Delete = 0x2E;
inline constexpr int F1 = 0x70;  // F1 to F12 follow one another
inline constexpr int F12 = 0x7B;
inline constexpr int Other = 0xFF;  // a key with no code of its own: still a key press

inline constexpr uint16_t NextWindow = 0xF040;
inline constexpr uint16_t PrevWindow = 0xF050;
inline constexpr uint16_t Close = 0xF060;
inline constexpr uint16_t TaskList = 0xF130;
inline constexpr uint16_t ScreenSave = 0xF140;
inline constexpr uint16_t HotKey = 0xF150;

template <class T>
struct Named {
    std::string_view name;
    T value;
};

// Keys by name (letters, digits and F1-F12 are named by themselves).
inline constexpr Named<int> kNamedKeys[] = {{"RETURN", Return}, {"ESCAPE", Escape}, {"TAB", Tab},   {"SPACE", Space},
                                            {"BACK", Back},     {"DELETE", Delete}, {"LEFT", Left}, {"RIGHT", Right},
                                            {"UP", Up},         {"DOWN", Down},     {"HOME", Home}, {"END", End},
                                            {"PRIOR", Prior},   {"NEXT", Next}};

// System commands by name.
inline constexpr Named<uint16_t> kSysCommands[] = {{"SCREENSAVE", ScreenSave}, {"CLOSE", Close},
                                                   {"TASKLIST", TaskList},     {"NEXTWINDOW", NextWindow},
                                                   {"PREVWINDOW", PrevWindow}, {"HOTKEY", HotKey}};

}  // namespace qms::host::keys
