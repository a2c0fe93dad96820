// SPDX-License-Identifier: GPL-3.0-or-later
// Windows Help: the topic file's subset of HTML, the help file and context
// that WinHelp turns into a topic file, and the help window: its caption,
// the topic's title, the text it scrolls, and how it closes.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_host.h"
#include "draw_util.h"
#include "win/gdi/look.h"
#include "win/gdi/text.h"
#include "win/help/helpwin.h"
#include "win/help/winhelp.h"
#include "win/help/topic.h"
#include "win/kernel/cp932.h"
#include "win/user/user.h"

namespace {

using qms::host::InputEvent;
using qms::win::cp932::fromUtf8;
using qms::win::help::Paragraph;
using qms::win::help::parseTopic;
using K = qms::host::InputEvent::Kind;

// A paragraph as "T:text" (text), "t:term" or "d:definition".
std::vector<std::string> paragraphs(const qms::win::help::Topic& t) {
    // The parser's text is in CP932 and is converted to UTF-8 here, so that it can be compared
    // with the literals of this source file.
    std::vector<std::string> out;
    for (const Paragraph& p : t.paragraphs) {
        const char* k = p.kind == Paragraph::Kind::Term ? "t:" : p.kind == Paragraph::Kind::Definition ? "d:" : "T:";
        out.push_back(k + qms::win::cp932::toUtf8(p.text));
    }
    return out;
}

TEST(HelpTopic, ReadsItsSubsetOfHtml) {
    struct Case {
        const char* html;
        const char* caption;
        const char* title;
        std::vector<std::string> paragraphs;
    } cases[] = {
        {"<html><head><title>ヘルプ</title><style>p { color: red }</style></head>"
         "<body><h1>題</h1><p>一つ目</p><p>二つ目</p></body></html>",
         "ヘルプ",
         "題",
         {"T:一つ目", "T:二つ目"}},
        // Terms and definitions; white space runs are one blank; <br> breaks a line.
        {"<dl>\n<dt>古い\n  パスワード</dt>\n<dd>入力します。<br>\n次の行</dd></dl>",
         "",
         "",
         {"t:古い パスワード", "d:入力します。\n次の行"}},
        // Entities, inline tags and comments inside a paragraph; capitals in tags.
        {"<P>a &amp; b &lt;c&gt; &#x3042;&#12354; <B>bold</B><!-- not shown --> &unknown; end",
         "",
         "",
         {"T:a & b <c> ああ bold &unknown; end"}},
        // A paragraph left open ends at the next block; text outside is not shown.
        {"loose<h1>One</h1>between<p>first<div>x</div><li>item</li><h1>Two</h1>",
         "",
         "One",
         {"T:first", "T:item", "T:Two"}},
        // Scripts are skipped whole, empty paragraphs dropped, an unclosed tag ends the text.
        {"<script>var p = '<p>no</p>';</script><p> </p><p>kept</p><p>cut <b", "", "", {"T:kept", "T:cut"}},
        {"", "", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.html);
        auto t = parseTopic(c.html);
        EXPECT_EQ(qms::win::cp932::toUtf8(t.caption), c.caption);
        EXPECT_EQ(qms::win::cp932::toUtf8(t.title), c.title);
        EXPECT_EQ(paragraphs(t), c.paragraphs);
    }
}

// An entity is looked for in the few bytes it can take and no further: a
// ';' beyond them leaves the '&' as it stands, and the decoder reads nothing
// past its limit (here a page it cannot read), so a topic of many '&' is
// read in one pass.
TEST(HelpTopic, AnEntityIsLookedForWithinItsLimitOnly) {
    struct Case {
        const char* html;
        const char* text;
    } cases[] = {
        {"<p>&#65;&#x42;c", "ABc"},
        {"<p>&#x0000041;", "A"},              // eleven bytes: the longest taken
        {"<p>&#x00000041;", "&#x00000041;"},  // twelve: the ';' is past the limit
        {"<p>&&amp;&lt;&", "&&<&"},           // '&' that start nothing
        {"<p>&amp", "&amp"},                  // the end of the topic within the limit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.html);
        EXPECT_EQ(paragraphs(parseTopic(c.html)), std::vector<std::string>{std::string("T:") + c.text});
    }

    const long page = sysconf(_SC_PAGESIZE);
    char* mem = static_cast<char*>(
        mmap(nullptr, size_t(2 * page), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(mem, MAP_FAILED);
    ASSERT_EQ(mprotect(mem + page, size_t(page), PROT_NONE), 0);
    const std::string near = "&abcdefghij";  // eleven bytes without ';'
    ASSERT_EQ(near.size(), qms::win::help::kEntityLimit);
    char* at = mem + page - near.size();
    near.copy(at, near.size());
    std::string out;
    // The view goes on into the unreadable page: a decoder that looked past
    // its limit would fault there.
    EXPECT_EQ(qms::win::help::decodeEntity(std::string_view(at, near.size() + size_t(page)), out), 0u);
    EXPECT_EQ(out, "");
    const std::string amp = "&amp;";
    amp.copy(mem + page - amp.size(), amp.size());
    EXPECT_EQ(qms::win::help::decodeEntity(std::string_view(mem + page - amp.size(), amp.size() + size_t(page)), out),
              amp.size());
    EXPECT_EQ(out, "&");
    munmap(mem, size_t(2 * page));
}

TEST(HelpTopic, TheShippedTopicOfTheChangePasswordDialogIsJapanese) {
    std::string page = std::string(QMS_SOURCE_DIR) + "/docs/help/control-9000.html";
    FILE* f = fopen(page.c_str(), "rb");
    ASSERT_TRUE(f) << page;
    std::string html;
    char buf[4096];
    // Appends exactly as many bytes as were read, since the buffer is not terminated; a count of
    // zero ends the loop.
    for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) html.append(buf, n);
    fclose(f);
    auto t = parseTopic(html);
    EXPECT_EQ(t.title, fromUtf8("スクリーン セーバーのパスワードの設定"));
    EXPECT_FALSE(t.caption.empty());
    auto p = paragraphs(t);
    ASSERT_GE(p.size(), 4u);
    EXPECT_NE(std::find(p.begin(), p.end(), "t:古いパスワード"), p.end());
    for (const Paragraph& para : t.paragraphs)
        EXPECT_EQ(fromUtf8(qms::win::cp932::toUtf8(para.text)), para.text) << "every character has a CP932 form";
}

// Gives each test a fresh world, an empty topic folder and a visible window that asks for help.
// Input helpers only queue events; nothing reaches a window until `pump` runs, so a test queues,
// pumps and then checks.
struct Help : ::testing::Test {
    qms::test::TestWorld world;
    qms::test::TempDir topics;
    HWND owner = 0;

    void SetUp() override {
        // The folder is set through a free function, not through the world, so every test sets its
        // own and does not depend on what an earlier one left.
        qms::win::help::setHelpFolder(topics.path());
        // Without this the trace text would lack the help lines that the scrolling test looks for
        // at its end.
        world.context->trace().enable("help");
        WNDCLASS wc{};
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "Asker";
        RegisterClass(&wc);
        owner = CreateWindowEx(0, "Asker", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, 0, 0, 1, nullptr);
        ASSERT_TRUE(owner);
    }

    // A topic with `rows` one-line paragraphs: "段落 1", "段落 2", ...
    void writeTopic(const std::string& file, const std::string& caption, int rows) {
        std::string html = "<title>" + caption + "</title><h1>ヘルプの題</h1>";
        for (int i = 1; i <= rows; ++i) html += "<p>段落 " + std::to_string(i) + "</p>";
        topics.write(file, html);
    }
    // Searches from the front of the window order by class name and returns 0 when help is not
    // open, so it serves to check for absence as well as to find the window.
    HWND helpWindow() {
        for (HWND h : qms::win::user::state().zorder)
            if (auto* w = qms::win::user::find(h); w && w->cls->name == qms::win::help::kHelpClass) return h;
        return 0;
    }
    // The scroll bar is expected to be the help window's first child; `at` throws if there is
    // none.
    HWND bar(HWND help) { return qms::win::user::get(help).children.at(0); }
    std::string caption(HWND h) {
        char buf[128];
        GetWindowText(h, buf, sizeof buf);
        return qms::win::cp932::toUtf8(buf);
    }
    void input(K kind, int vk = 0, int x = 0, int y = 0) {
        InputEvent e;
        e.kind = kind;
        e.vk = vk;
        e.x = x;
        e.y = y;
        world.host.input.push_back(e);
    }
    void press(int vk) {
        input(K::KeyDown, vk);
        input(K::KeyUp, vk);
    }
    void click(int x, int y) {
        input(K::ButtonDown, 0, x, y);
        input(K::ButtonUp, 0, x, y);
    }
    // Handles everything that is due, the paint included.
    void pump() {
        // Returns once no message is left. Tests that compare pixels have to call this first,
        // because painting happens while messages are dispatched.
        MSG m;
        while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    }
};

TEST_F(Help, WinHelpMapsTheHelpFileAndContextToATopicFile) {
    writeTopic("control-9000.html", "コントロール", 1);
    writeTopic("other-12.html", "ほか", 1);
    std::filesystem::create_directories(topics.path() / "folder-1.html");
    topics.write("large-1.html", "<h1>t</h1>" + std::string(1 << 20, 'x'));
    struct Case {
        const char* file;
        DWORD context;
        const char* caption;  // nullptr: WinHelp answers 0
    } cases[] = {
        {"control.hlp", 9000, "コントロール"},
        {"C:\\WINDOWS\\CONTROL.HLP", 9000, "コントロール"},
        {"other.hlp", 12, "ほか"},
        {"control.hlp", 1234, nullptr},            // no such topic
        {"con trol.hlp", 9000, nullptr},           // not a name of ours
        {"../control.hlp", 9000, "コントロール"},  // the folder part is passed over
        {"folder.hlp", 1, nullptr},                // a folder, not a file
        {"large.hlp", 1, nullptr},                 // larger than a topic can be
        {"", 9000, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.context));
        EXPECT_EQ(WinHelp(owner, c.file, HELP_CONTEXT, c.context), c.caption ? TRUE : FALSE);
        HWND h = helpWindow();
        EXPECT_EQ(h != 0, c.caption != nullptr);
        if (h) {
            EXPECT_EQ(caption(h), c.caption);
        }
        EXPECT_TRUE(WinHelp(owner, c.file, HELP_QUIT, 0));
        EXPECT_FALSE(helpWindow()) << "HELP_QUIT closes the window";
    }
    world.host.helpFail = true;
    EXPECT_FALSE(WinHelp(owner, "control.hlp", HELP_CONTEXT, 9000)) << "help that cannot start";
    world.host.helpFail = false;
    if (geteuid() != 0) {
        chmod((topics.path() / "control-9000.html").c_str(), 0);
        EXPECT_FALSE(WinHelp(owner, "control.hlp", HELP_CONTEXT, 9000)) << "an unreadable topic file";
    }
    EXPECT_FALSE(helpWindow());
}

// The topics come from the folder the program handed down, whatever the
// environment says.
TEST_F(Help, TopicsComeFromTheFolderHandedDown) {
    writeTopic("control-9000.html", "コントロール", 1);
    qms::test::TempDir elsewhere;
    // The topic exists only in `topics`, while the folder in force is empty. The request below
    // could thus succeed only by following the environment variable.
    qms::win::help::setHelpFolder(elsewhere.path());
    setenv("QMS_HELP_DIR", topics.str().c_str(), 1);
    EXPECT_FALSE(WinHelp(owner, "control.hlp", HELP_CONTEXT, 9000)) << "not from $QMS_HELP_DIR";
    unsetenv("QMS_HELP_DIR");
    qms::win::help::setHelpFolder({});
    EXPECT_FALSE(WinHelp(owner, "control.hlp", HELP_CONTEXT, 9000)) << "no folder, no topic";
    // With the folder set back the same request works, which shows that the refusals above came
    // from the folder and not from the topic file.
    qms::win::help::setHelpFolder(topics.path());
    EXPECT_TRUE(WinHelp(owner, "control.hlp", HELP_CONTEXT, 9000));
    EXPECT_TRUE(WinHelp(owner, "control.hlp", HELP_QUIT, 0));
}

// Runs as one sequence on a single help window: opening, painting, scrolling, a second topic and
// closing. Each step starts from the scroll position and window order the previous one left, so
// steps cannot be reordered freely.
TEST_F(Help, TheWindowShowsCaptionTitleAndTextAboveWhatAskedAndScrolls) {
    auto font = qms::win::gdi::systemFont();
    ASSERT_TRUE(font);
    // Sixty paragraphs with a blank row between each pair make 60 + 59 = 119 rows, more than the
    // window can show.
    writeTopic("control-9000.html", "パスワードのヘルプ", 60);
    ASSERT_TRUE(WinHelp(owner, "control.hlp", HELP_CONTEXT, 9000));
    pump();
    HWND h = helpWindow();
    ASSERT_TRUE(h);
    auto& s = qms::win::user::state();
    EXPECT_EQ(s.zorder.front(), h) << "above the window that asked";
    EXPECT_EQ(GetActiveWindow(), h);
    EXPECT_EQ(GetFocus(), h) << "it takes the keyboard";
    EXPECT_EQ(GetParent(h), 0) << "nobody owns it, so no modal dialog disables it";
    EXPECT_EQ(caption(h), "パスワードのヘルプ");

    // A reference to the live screen: later reads see whatever was painted last.
    auto& fb = world.host.framebuffer();
    RECT wr;
    GetWindowRect(h, &wr);
    EXPECT_GE(wr.left, 0);
    EXPECT_LE(wr.right, fb.width) << "inside the screen";
    EXPECT_LE(wr.bottom, fb.height);
    const qms::win::gdi::Rect bar = qms::win::gdi::captionBarRect({wr.left, wr.top, wr.right, wr.bottom});
    EXPECT_GT(qms::test::countColor(fb, bar, qms::win::gdi::color::ActiveCaption), bar.width() * bar.height() / 2);
    EXPECT_GT(qms::test::countColor(fb, bar, qms::win::gdi::color::CaptionText), 20) << "the caption's text";

    // The topic's title, bold, on the first row of the client area.
    RECT c = qms::win::user::clientRectScreen(qms::win::user::get(h));
    qms::win::gdi::Rect titleRow{c.left, c.top + 4, c.right, c.top + 4 + font->height()};
    // As large as the screen, so the same coordinates can be used in both pictures.
    auto expected = qms::test::filled(fb.width, fb.height, qms::win::gdi::color::Window);
    qms::win::gdi::Canvas ec(expected);
    font->draw(ec, c.left + 8, c.top + 4, fromUtf8("ヘルプの題"), qms::win::gdi::color::WindowText);
    // The second drawing, one pixel to the right, makes the strokes bold; with only one of them
    // the comparison would fail.
    font->draw(ec, c.left + 9, c.top + 4, fromUtf8("ヘルプの題"), qms::win::gdi::color::WindowText);
    for (int y = titleRow.top; y < titleRow.bottom; ++y)
        for (int x = titleRow.left; x < titleRow.right; ++x)
            ASSERT_EQ(fb.at(x, y), expected.at(x, y)) << "title at " << x << "," << y;

    // The text scrolls by rows: what stood on the second row stands on the first.
    HWND sb = this->bar(h);
    RECT br;
    GetWindowRect(sb, &br);
    const int textTop = br.top + 4, line = font->height();
    // Copies one row of text, from the client area's left edge to the scroll bar. The copy
    // matters: scrolling repaints the same screen memory, so a row to be compared later has to be
    // saved beforehand.
    auto strip = [&](int top) {
        std::vector<uint32_t> px;
        for (int y = top; y < top + line; ++y)
            for (int x = c.left; x < br.left; ++x) px.push_back(fb.at(x, y));
        return px;
    };
    // Row 0 holds the first paragraph, row 1 is blank and row 2 holds the second. Two presses of
    // Down therefore bring this strip to the top.
    const auto second = strip(textTop + 2 * line);  // paragraphs have a blank row between them
    EXPECT_EQ(GetScrollPos(sb, SB_CTL), 0);
    press(VK_DOWN);
    press(VK_DOWN);
    pump();
    EXPECT_EQ(GetScrollPos(sb, SB_CTL), 2);
    EXPECT_EQ(strip(textTop), second);

    // The keys and the bar's arrows.
    press(VK_END);
    pump();
    const INT last = GetScrollPos(sb, SB_CTL);
    // The last position is 119 less the visible rows, so a value above 90 means that fewer than 29
    // rows fit.
    EXPECT_GT(last, 90) << "119 rows, less those the window shows";
    press(VK_DOWN);
    pump();
    EXPECT_EQ(GetScrollPos(sb, SB_CTL), last) << "no further than the end";
    // Home and the click are handled in one go. Ending at exactly 1 shows both that Home went to 0
    // and that the arrow moved by a single row.
    press(VK_HOME);
    click((br.left + br.right) / 2, br.bottom - 5);  // the down arrow
    pump();
    EXPECT_EQ(GetScrollPos(sb, SB_CTL), 1);
    press(VK_NEXT);
    pump();
    EXPECT_GT(GetScrollPos(sb, SB_CTL), 10) << "a page";

    // A second request, with the window that asked raised over help, shows
    // its topic in the same window, from the top, above that window again.
    SetActiveWindow(owner);
    ASSERT_EQ(s.zorder.front(), owner);
    writeTopic("control-9001.html", "次", 3);
    ASSERT_TRUE(WinHelp(owner, "control.hlp", HELP_CONTEXT, 9001));
    // No messages are pumped between the request and these checks, so the window order, caption
    // and scroll position must already be updated when WinHelp returns.
    EXPECT_EQ(helpWindow(), h);
    EXPECT_EQ(s.zorder.front(), h);
    EXPECT_EQ(GetActiveWindow(), h);
    EXPECT_EQ(caption(h), "次");
    EXPECT_EQ(GetScrollPos(sb, SB_CTL), 0);
    // Three paragraphs make only 5 rows, which fit without scrolling.
    EXPECT_FALSE(IsWindowEnabled(sb)) << "nothing to scroll";

    press(VK_ESCAPE);
    pump();
    EXPECT_FALSE(IsWindow(h)) << "Esc closes it";
    // Closing help has to hand activation back to the window that asked, or the user would be left
    // without an active one.
    EXPECT_EQ(GetActiveWindow(), owner);
    EXPECT_NE(world.traceText.find("help window"), std::string::npos);
}

// Rows are counted in full: End shows the last row of the longest topics a
// topic file can hold, and the scroll bar, whose range is scaled down for
// them, takes the thumb to rows across the whole topic.
TEST_F(Help, EndShowsTheLastRowOfTopicsOfMoreRowsThanTheBarCounts) {
    auto font = qms::win::gdi::systemFont();
    ASSERT_TRUE(font);
    std::string lines = "<p>";
    for (int i = 1; i < 140000; ++i) lines += "行<br>";
    lines += "終わり";
    std::string paras;
    for (int i = 1; i < 262144; ++i) paras += "<p>x";
    paras += "<p>y";
    ASSERT_EQ(paras.size(), size_t(1) << 20) << "the largest topic file read";
    struct Case {
        const char* name;
        const std::string& html;
        int rows;
        const char* last;
    } cases[] = {{"lines", lines, 140000, "終わり"}, {"paragraphs", paras, 524287, "y"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        topics.write("big-1.html", c.html);
        world.traceText.clear();
        ASSERT_TRUE(WinHelp(owner, "big.hlp", HELP_CONTEXT, 1));
        pump();
        HWND h = helpWindow();
        ASSERT_TRUE(h);
        ASSERT_NE(world.traceText.find(std::to_string(c.rows) + " rows"), std::string::npos) << world.traceText;
        HWND sb = bar(h);
        RECT cr = qms::win::user::clientRectScreen(qms::win::user::get(h)), br;
        GetWindowRect(sb, &br);
        const int line = font->height(), textTop = br.top + 4;
        const int visible = (cr.bottom - textTop) / line;
        const int lastTop = c.rows - visible;

        press(VK_END);
        pump();
        EXPECT_NE(world.traceText.find("shows row " + std::to_string(lastTop + 1) + " of " + std::to_string(c.rows)),
                  std::string::npos)
            << world.traceText;
        EXPECT_EQ(GetScrollPos(sb, SB_CTL), 0x7FFF) << "the bar's end";
        auto& fb = world.host.framebuffer();
        auto expected = qms::test::filled(fb.width, fb.height, qms::win::gdi::color::Window);
        qms::win::gdi::Canvas ec(expected);
        const int y = textTop + (visible - 1) * line;
        font->draw(ec, cr.left + 8, y, fromUtf8(c.last), qms::win::gdi::color::WindowText);
        for (int yy = y; yy < y + line; ++yy)
            for (int x = cr.left; x < br.left; ++x)
                ASSERT_EQ(fb.at(x, yy), expected.at(x, yy)) << "the last row at the bottom, at " << x << "," << yy;
        press(VK_DOWN);
        pump();
        EXPECT_EQ(world.traceText.find("shows row " + std::to_string(lastTop + 2)), std::string::npos)
            << "no further than the end";

        // The thumb in the middle of the bar is the middle of the topic.
        world.traceText.clear();
        SendMessage(h, WM_VSCROLL, SB_THUMBPOSITION, MAKELPARAM(0x4000, sb));
        const int middle = int((int64_t(0x4000) * lastTop + 0x3FFF) / 0x7FFF);
        EXPECT_NE(world.traceText.find("shows row " + std::to_string(middle + 1) + " of "), std::string::npos)
            << world.traceText;
        EXPECT_EQ(GetScrollPos(sb, SB_CTL), 0x4000);
        press(VK_HOME);
        pump();
        EXPECT_EQ(GetScrollPos(sb, SB_CTL), 0);
        EXPECT_TRUE(WinHelp(owner, "big.hlp", HELP_QUIT, 0));
    }
}

// Both ways run in one test on the same topic. The second round also shows that help can be opened
// anew after its window was destroyed.
TEST_F(Help, CloseFromTheSystemMenuOrAltF4ClosesTheWindow) {
    writeTopic("control-9000.html", "t", 1);
    for (int how = 0; how < 2; ++how) {
        SCOPED_TRACE(how ? "Alt+F4" : "syscommand Close");
        ASSERT_TRUE(WinHelp(owner, "control.hlp", HELP_CONTEXT, 9000));
        HWND h = helpWindow();
        if (how) {
            InputEvent e;
            e.kind = K::KeyDown;
            e.vk = VK_F4;
            e.alt = true;
            world.host.input.push_back(e);
            // The event is reused for the release, so Alt still counts as held when F4 comes up.
            e.kind = K::KeyUp;
            world.host.input.push_back(e);
        } else {
            InputEvent e;
            // This event carries the command itself, with no key or mouse position, as if Close
            // had been chosen from the system menu.
            e.kind = K::SysCommand;
            e.syscmd = SC_CLOSE;
            world.host.input.push_back(e);
        }
        pump();
        EXPECT_FALSE(IsWindow(h));
    }
}

}  // namespace
