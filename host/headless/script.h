// SPDX-License-Identifier: GPL-3.0-or-later
// The input script of headless runs: one step per line, read whole before
// the run starts so that a bad line stops it before anything happens.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"

namespace qms::host {

struct ScriptStep {
    enum class Kind { Wait, Move, Click, DblClick, Down, Up, Key, Type, Deactivate, SysCommand, Snap, Dump, End };
    Kind kind = Kind::End;
    int line = 0;      // 1-based line number in the script
    uint32_t ms = 0;   // wait
    int x = 0, y = 0;  // move, click, down, up
    Button button = Button::Left;
    int vk = 0;  // key
    bool alt = false, shift = false, ctrl = false;
    std::string text;  // type: UTF-8; snap: the file
    uint16_t syscmd = 0;
};

struct ScriptError {
    int line = 0;
    std::string message;
};

// Parses a whole script; on the first bad line returns nullopt and fills `error`.
std::optional<std::vector<ScriptStep>> parseScript(std::string_view text, ScriptError& error);

// The virtual key of a key name (A, 7, F1, RETURN, 0x41 ...); 0 when unknown.
int virtualKeyOf(std::string_view name);

}  // namespace qms::host
