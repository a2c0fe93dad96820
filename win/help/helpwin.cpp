// SPDX-License-Identifier: GPL-3.0-or-later
#include "win/help/helpwin.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "win/gdi/look.h"
#include "win/gdi/text.h"
#include "win/kernel/cp932.h"
#include "win/kernel/language.h"
#include "win/user/control_procs.h"

namespace qms::win::help {

const char* const kHelpClass = "WindowsHelp";

namespace {

using gdi::Rect;
using user::find;
using user::get;

constexpr int kMargin = 8;  // the text's distance from the sides
constexpr int kGap = 4;     // above and below the topic's title, above the text

// One line of the topic as drawn: the rows of every paragraph, wrapped, with
// an empty row between paragraphs (none between a term and its definition).
struct Row {
    std::string text;  // CP932
    int indent = 0;
    bool bold = false;
};

struct HelpData {
    Topic topic;
    std::vector<Row> title;
    std::vector<Row> rows;
    int top = 0;  // the first row shown: full width, a topic may have more rows than INT counts
    HWND bar = 0;
};

// The handle can outlive its window, so users check it with find before relying on it.
struct HelpState {
    HWND window = 0;
};

HelpState& helpState() { return ctx().state<HelpState>(); }

// The class check guards the cast: `data` carries no type of its own. The result is also null for
// messages that arrive while CreateWindowEx runs, before showHelpWindow has attached the data, so
// callers reached from helpProc must test it.
HelpData* helpData(HWND h) {
    user::Window* w = find(h);
    if (!w || !w->cls || w->cls->name != kHelpClass) return nullptr;
    return static_cast<HelpData*>(w->data.get());
}

// Appends to `out`, one Row per wrapped line. The width passed on is never below the widest
// character, however narrow the window: 200 pixels with an indent of 32 leave 167 for bold text.
void wrapInto(std::vector<Row>& out, const gdi::Font& font, const std::string& text, int width, int indent,
              bool bold) {
    // Bold text is drawn twice, one pixel apart: it is a pixel wider.
    for (std::string_view line : font.wrap(text, std::max(font.maxCharWidth(), width - indent - (bold ? 1 : 0))))
        out.push_back({std::string(line), indent, bold});
}

// Where the parts of the client area go.
struct Geometry {
    int width = 0, height = 0;
    int line = 16;       // row height
    int separator = -1;  // y of the line under the title; -1 without a title
    Rect text;           // the scrolling text, client coordinates
    Rect bar;
    int visibleRows = 1;
};

// With 16-pixel rows and a two-row title the separator is at 4 + 32 + 4 = 40, the bar starts at 41
// and the text at 45. Without a title the bar starts at 0 and the text at 4.
Geometry geometry(HWND h, const HelpData& d, const gdi::Font& font) {
    Geometry g;
    RECT c;
    GetClientRect(h, &c);
    g.width = c.right;
    g.height = c.bottom;
    g.line = font.height();
    int scrollTop = 0;
    if (!d.title.empty()) {
        g.separator = kGap + int(d.title.size()) * g.line + kGap;
        scrollTop = g.separator + 1;
    }
    g.bar = {g.width - gdi::kScrollArrow, scrollTop, g.width, g.height};
    g.text = {kMargin, scrollTop + kGap, g.bar.left - kMargin, g.height};
    // Only whole rows count, so 250 pixels of 16-pixel rows give 15. The minimum of 1 keeps
    // lastTop from scrolling past the final row in a tiny window.
    g.visibleRows = std::max(1, g.text.height() / g.line);
    return g;
}

int lastTop(const HelpData& d, const Geometry& g) { return std::max(0, int(d.rows.size()) - g.visibleRows); }

// The scroll bar counts in INT: a topic of more rows than that has the bar's
// range scaled down, its positions mapped to rows and back.
constexpr int kBarRange = 0x7FFF;
INT barEnd(int last) { return INT(std::min(last, kBarRange)); }
INT barPosOfRow(int row, int last) {
    return last <= kBarRange ? INT(row) : INT((int64_t(row) * kBarRange + last / 2) / last);
}
int rowOfBarPos(INT pos, int last) {
    return last <= kBarRange ? int(pos) : int((int64_t(pos) * last + kBarRange / 2) / kBarRange);
}

void layout(HWND h, HelpData& d) {
    auto font = gdi::systemFont();
    if (!font) return;
    RECT c;
    GetClientRect(h, &c);
    int width = c.right - gdi::kScrollArrow - 2 * kMargin;
    d.title.clear();
    d.rows.clear();
    if (!d.topic.title.empty()) wrapInto(d.title, *font, d.topic.title, c.right - 2 * kMargin, 0, true);
    using K = Paragraph::Kind;
    K previous = K::Text;
    for (size_t i = 0; i < d.topic.paragraphs.size(); ++i) {
        const Paragraph& p = d.topic.paragraphs[i];
        if (i > 0 && !(previous == K::Term && p.kind == K::Definition)) d.rows.push_back({});
        int indent = p.kind == K::Definition ? 2 * font->maxCharWidth() : 0;
        wrapInto(d.rows, *font, p.text, width, indent, p.kind == K::Term);
        previous = p.kind;
    }
    d.top = 0;
    Geometry g = geometry(h, d, *font);
    const int last = lastTop(d, g);
    if (!d.bar) {
        d.bar = CreateWindowEx(0, "scrollbar", "", SBS_VERT | WS_CHILD | WS_VISIBLE, INT(g.bar.left), INT(g.bar.top),
                               INT(g.bar.width()), INT(g.bar.height()), h, HMENU(1), get(h).instance, nullptr);
    } else {
        MoveWindow(d.bar, INT(g.bar.left), INT(g.bar.top), INT(g.bar.width()), INT(g.bar.height()), TRUE);
    }
    SetScrollRange(d.bar, SB_CTL, 0, barEnd(last), FALSE);
    SetScrollPos(d.bar, SB_CTL, 0, TRUE);
    EnableWindow(d.bar, last > 0);
}

void drawRow(const gdi::Canvas& cv, const gdi::Font& font, int x, int y, const Row& row) {
    font.draw(cv, x + row.indent, y, row.text, gdi::color::WindowText);
    if (row.bold) font.draw(cv, x + row.indent + 1, y, row.text, gdi::color::WindowText);
}

void paint(HWND h) {
    HelpData* d = helpData(h);
    auto font = gdi::systemFont();
    if (!d || !font) {
        // Nothing can be drawn, but the area must still be marked as painted, or WM_PAINT would
        // keep coming.
        ValidateRect(h, nullptr);
        return;
    }
    Geometry g = geometry(h, *d, *font);
    user::paintControl(h, [&](const gdi::Canvas& cv, Rect box) {
        // Everything but the scroll bar, which paints itself: the part above
        // it and the part beside it.
        const Rect bar = g.bar.offset(box.left, box.top);
        const Rect parts[] = {{box.left, box.top, box.right, bar.top}, {box.left, bar.top, bar.left, box.bottom}};
        for (const Rect& part : parts) {
            const gdi::Canvas pc = cv.narrowed(part);
            pc.fill(part, gdi::color::Window);
            for (size_t i = 0; i < d->title.size(); ++i)
                drawRow(pc, *font, box.left + kMargin, box.top + kGap + int(i) * g.line, d->title[i]);
            if (g.separator >= 0) pc.hline(box.left, box.right, box.top + g.separator, gdi::color::WindowFrame);
            const Rect text = g.text.offset(box.left, box.top);
            const gdi::Canvas tc = pc.narrowed({box.left, text.top, text.right, box.bottom});
            for (size_t i = size_t(d->top); i < d->rows.size(); ++i) {
                int y = text.top + int(i - size_t(d->top)) * g.line;
                // Stops at the first row that starts below the area; a row cut by the bottom edge
                // is still drawn, although visibleRows does not count it.
                if (y >= text.bottom) break;
                drawRow(tc, *font, text.left, y, d->rows[i]);
            }
        }
    });
}

void scrollTo(HWND h, int top) {
    HelpData* d = helpData(h);
    auto font = gdi::systemFont();
    if (!d || !font) return;
    Geometry g = geometry(h, *d, *font);
    const int last = lastTop(*d, g);
    const int to = std::clamp(top, 0, last);
    if (to == d->top) return;
    d->top = to;
    SetScrollPos(d->bar, SB_CTL, barPosOfRow(to, last), TRUE);
    RECT area{0, INT(g.bar.top), INT(g.bar.left), INT(g.height)};
    InvalidateRect(h, &area, FALSE);
    ctx().trace().printf("help", "help window %s shows row %d of %zu", user::describe(h).c_str(), to + 1,
                         d->rows.size());
}

void scrollBy(HWND h, UINT code, INT thumb) {
    HelpData* d = helpData(h);
    auto font = gdi::systemFont();
    if (!d || !font) return;
    Geometry g = geometry(h, *d, *font);
    int page = std::max(1, g.visibleRows - 1);
    switch (code) {
        case SB_LINEUP: scrollTo(h, d->top - 1); break;
        case SB_LINEDOWN: scrollTo(h, d->top + 1); break;
        case SB_PAGEUP: scrollTo(h, d->top - page); break;
        case SB_PAGEDOWN: scrollTo(h, d->top + page); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: scrollTo(h, rowOfBarPos(thumb, lastTop(*d, g))); break;
        case SB_TOP: scrollTo(h, 0); break;
        case SB_BOTTOM: scrollTo(h, lastTop(*d, g)); break;
        default: break;
    }
}

LRESULT helpProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (user::systemMenuDefault(hwnd, msg, wParam, lParam)) return 0;
    switch (msg) {
        case WM_PAINT: paint(hwnd); return 0;
        case WM_ERASEBKGND: return 1;  // the paint covers the client area
        // As in 16-bit Windows, wParam holds the scroll code and the low word of lParam the thumb
        // position.
        case WM_VSCROLL: scrollBy(hwnd, wParam, INT(LOWORD(lParam))); return 0;
        // Keys are turned into scroll codes, so they share the bar's paging and clamping. Other
        // keys are swallowed here and do not reach DefWindowProc.
        case WM_KEYDOWN:
            switch (wParam) {
                case VK_ESCAPE: SendMessage(hwnd, WM_CLOSE, 0, 0); return 0;
                case VK_UP: scrollBy(hwnd, SB_LINEUP, 0); return 0;
                case VK_DOWN: scrollBy(hwnd, SB_LINEDOWN, 0); return 0;
                case VK_PRIOR: scrollBy(hwnd, SB_PAGEUP, 0); return 0;
                case VK_NEXT: scrollBy(hwnd, SB_PAGEDOWN, 0); return 0;
                case VK_HOME: scrollBy(hwnd, SB_TOP, 0); return 0;
                case VK_END: scrollBy(hwnd, SB_BOTTOM, 0); return 0;
                default: return 0;
            }
        case WM_DESTROY:
            if (helpState().window == hwnd) helpState().window = 0;
            ctx().trace().printf("help", "help window %s closed", user::describe(hwnd).c_str());
            return 0;
        default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

}  // namespace

HWND showHelpWindow(const Topic& topic) {
    auto& st = helpState();
    auto& tr = ctx().trace();
    auto font = gdi::systemFont();
    if (!font) {
        tr.printf("help", "the help window cannot draw without a font");
        return 0;
    }
    // A topic without a title has the help program's own name as the caption.
    static const char* const kUntitled[2] = {"Windows ヘルプ", "Windows Help"};
    std::string caption = topic.caption.empty() ? cp932::fromUtf8(kernel::inLanguage(kUntitled)) : topic.caption;
    HWND h = st.window;
    if (!h || !find(h)) {
        user::registerLayerClass(kHelpClass, helpProc, CS_DBLCLKS, HBRUSH(GetStockObject(WHITE_BRUSH)));
        // Towards the right of the screen, as Windows Help first opens, and
        // within it.
        int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
        int w = std::min(sw, std::max(std::min(sw, 320), sw * 5 / 8));
        int ht = std::min(sh, std::max(std::min(sh, 240), sh * 3 / 4));
        int x = std::max(0, sw - w - sw / 80), y = std::max(0, std::min(sh - ht, sh / 30));
        h = CreateWindowEx(0, kHelpClass, caption.c_str(), WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, INT(x), INT(y),
                           INT(w), INT(ht), 0, 0, 0, nullptr);
        if (!h) {
            tr.printf("help", "the help window cannot be made");
            return 0;
        }
        get(h).data = std::make_shared<HelpData>();
        st.window = h;
    } else {
        SetWindowText(h, caption.c_str());
    }
    HelpData& d = *helpData(h);
    d.topic = topic;
    layout(h, d);
    InvalidateRect(h, nullptr, TRUE);
    tr.printf("help", "help window %s: \"%s\", %zu rows", user::describe(h).c_str(),
              cp932::toUtf8(topic.title).c_str(), d.rows.size());
    if (!IsWindowVisible(h))
        ShowWindow(h, SW_SHOW);
    else
        SetActiveWindow(h);
    return find(h) ? h : HWND(0);
}

// The stored handle is cleared by WM_DESTROY in helpProc, not here.
bool closeHelpWindow() {
    HWND h = helpState().window;
    if (!h || !find(h)) return false;
    DestroyWindow(h);
    return true;
}

}  // namespace qms::win::help
