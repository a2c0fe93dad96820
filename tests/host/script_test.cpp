// SPDX-License-Identifier: GPL-3.0-or-later
// The headless input script: what each line becomes, and the first bad
// line's number and reason.
#include <gtest/gtest.h>

#include <string>

#include "host/headless/script.h"
#include "host/keys.h"

namespace {

using qms::host::parseScript;
using qms::host::ScriptError;
using qms::host::ScriptStep;
namespace keys = qms::host::keys;

// Every field of a step, so that a field set where it should not be shows.
std::string describe(const ScriptStep& s) {
    static const char* const kinds[] = {"wait", "move",       "click",      "dblclick", "down", "up", "key",
                                        "type", "deactivate", "syscommand", "snap",     "dump", "end"};
    static const char* const buttons[] = {"left", "right", "middle"};
    std::string d = "line " + std::to_string(s.line) + ": " + kinds[int(s.kind)];
    if (s.ms) d += " ms=" + std::to_string(s.ms);
    if (s.x || s.y) d += " at " + std::to_string(s.x) + "," + std::to_string(s.y);
    if (s.button != qms::host::Button::Left) d += std::string(" ") + buttons[int(s.button)];
    if (s.vk) d += " vk=" + std::to_string(s.vk);
    if (s.alt) d += " alt";
    if (s.shift) d += " shift";
    if (s.ctrl) d += " ctrl";
    if (!s.text.empty()) d += " text=[" + s.text + "]";
    if (s.syscmd) d += " syscmd=" + std::to_string(s.syscmd);
    return d;
}

TEST(Script, EachVerbReadsItsArguments) {
    struct Case {
        const char* line;
        std::string step;
    } cases[] = {
        {"wait 250", "line 1: wait ms=250"},
        {"WAIT 0", "line 1: wait"},
        {"wait 86400000", "line 1: wait ms=86400000"},
        {"move -32768 32767", "line 1: move at -32768,32767"},
        {"\tmove  10\t20  ", "line 1: move at 10,20"},
        {"click 30 40", "line 1: click at 30,40"},
        {"click 30 40 Right", "line 1: click at 30,40 right"},
        {"down 1 2 middle", "line 1: down at 1,2 middle"},
        {"up 1 2 left", "line 1: up at 1,2"},
        {"dblclick 5 6", "line 1: dblclick at 5,6"},
        {"key a", "line 1: key vk=65"},
        {"key 7", "line 1: key vk=55"},
        {"key F12", "line 1: key vk=" + std::to_string(keys::F12)},
        {"key Return", "line 1: key vk=" + std::to_string(keys::Return)},
        {"key 0x41", "line 1: key vk=65"},
        {"key alt+shift+F4", "line 1: key vk=" + std::to_string(keys::F1 + 3) + " alt shift"},
        {"key Ctrl+ALT+a", "line 1: key vk=65 alt ctrl"},
        {"wait 5 # a comment", "line 1: wait ms=5"},
        {"type ab", "line 1: type text=[ab]"},
        // The text is whole after the one blank that ends the verb: blanks
        // and '#' are typed too.
        {"type  a # b ", "line 1: type text=[ a # b ]"},
        {"  type x", "line 1: type text=[x]"},
        {"deactivate", "line 1: deactivate"},
        {"syscommand close", "line 1: syscommand syscmd=" + std::to_string(keys::Close)},
        {"syscommand SCREENSAVE", "line 1: syscommand syscmd=" + std::to_string(keys::ScreenSave)},
        {"snap out/a.png", "line 1: snap text=[out/a.png]"},
        {"dump", "line 1: dump"},
        {"end", "line 1: end"},
    };
    for (const Case& c : cases) {
        ScriptError error;
        auto steps = parseScript(c.line, error);
        ASSERT_TRUE(steps) << c.line << ": " << error.message;
        ASSERT_EQ(steps->size(), 1u) << c.line;
        EXPECT_EQ(describe(steps->front()), c.step) << c.line;
    }
}

TEST(Script, LinesAreCountedPastBlanksCommentsAndCarriageReturns) {
    ScriptError error;
    auto steps = parseScript("# start\r\n\r\nwait 10\r\n   \n  # more\nkey TAB\r\nend", error);
    ASSERT_TRUE(steps) << error.message;
    ASSERT_EQ(steps->size(), 3u);
    EXPECT_EQ(describe((*steps)[0]), "line 3: wait ms=10");
    EXPECT_EQ(describe((*steps)[1]), "line 6: key vk=" + std::to_string(keys::Tab));
    EXPECT_EQ(describe((*steps)[2]), "line 7: end");

    steps = parseScript("", error);
    ASSERT_TRUE(steps);
    EXPECT_TRUE(steps->empty());
    steps = parseScript("wait 1\n", error);
    ASSERT_TRUE(steps);
    EXPECT_EQ(steps->size(), 1u);
}

TEST(Script, TheFirstBadLineIsNamedWithItsReason) {
    struct Case {
        const char* line;
        const char* why;
    } cases[] = {
        {"jump 1 2", "unknown step"},
        {"wait", "wait needs milliseconds"},
        {"wait ten", "wait needs milliseconds"},
        {"wait -1", "wait needs milliseconds"},
        {"wait 86400001", "wait needs milliseconds"},
        {"wait 1 2", "wait needs milliseconds"},
        {"move 1", "move needs X Y"},
        {"move 1 2 3", "move needs X Y"},
        {"move 1 32768", "move needs X Y"},
        {"Click 1", "Click needs X Y [left|right|middle]"},
        {"down 1 2 left 4", "down needs X Y [left|right|middle]"},
        {"up x 2", "up needs X Y [left|right|middle]"},
        {"click 1 2 fourth", "unknown button"},
        {"dblclick 1 2 left", "dblclick needs X Y"},
        {"key", "key needs one key name"},
        {"key a b", "key needs one key name"},
        {"key NOSUCHKEY", "unknown key"},
        {"key F13", "unknown key"},
        {"key 0x00", "unknown key"},
        {"key alt+", "unknown key"},
        {"type", "type needs text"},
        {"type ", "type needs text"},
        {"deactivate now", "deactivate takes nothing"},
        {"syscommand", "unknown system command"},
        {"syscommand reboot", "unknown system command"},
        {"snap", "snap needs a file"},
        {"snap a b", "snap needs a file"},
        {"dump all", "dump takes nothing"},
        {"end now", "end takes nothing"},
    };
    for (const Case& c : cases) {
        ScriptError error;
        auto steps = parseScript(std::string("wait 1\n# fine so far\n") + c.line + "\r\nend\n", error);
        EXPECT_FALSE(steps) << c.line;
        EXPECT_EQ(error.line, 3) << c.line;
        EXPECT_EQ(error.message, std::string(c.why) + ": \"" + c.line + "\"") << c.line;
    }
}

}  // namespace
