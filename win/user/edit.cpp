// SPDX-License-Identifier: GPL-3.0-or-later
// The single-line edit control: a bordered field with a caret, a selection,
// a text limit and the password style. Its text lives here, never in the
// window's own text, so that a password field's text reaches no trace or dump.
#include <sys/prctl.h>

#include <algorithm>
#include <memory>

#include "win/gdi/look.h"
#include "win/kernel/cp932.h"
#include "win/user/control_procs.h"

namespace qms::win::user {

namespace {

constexpr size_t kDefaultLimit = 30000;

// While a password field exists the process cannot be dumped: its text, and
// the copies of it on the way there (host events, the dialogs' buffers),
// would otherwise land in a core file. All password fields share one guard;
// when the last goes, the process is dumpable again if it was before.
class NoCoreDumps {
public:
    NoCoreDumps() : was_(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0)) { prctl(PR_SET_DUMPABLE, 0, 0, 0, 0); }
    ~NoCoreDumps() {
        if (was_ == 1) prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
    }
    NoCoreDumps(const NoCoreDumps&) = delete;
    NoCoreDumps& operator=(const NoCoreDumps&) = delete;

private:
    int was_;
};

struct SharedNoCoreDumps {
    std::weak_ptr<NoCoreDumps> guard;
};

std::shared_ptr<NoCoreDumps> noCoreDumps() {
    auto& shared = ctx().state<SharedNoCoreDumps>();
    auto guard = shared.guard.lock();
    if (!guard) {
        guard = std::make_shared<NoCoreDumps>();
        shared.guard = guard;
    }
    return guard;
}

struct EditData {
    std::shared_ptr<NoCoreDumps> noDumps;  // password fields only
    std::string text;                      // CP932
    size_t caret = 0;
    size_t anchor = 0;  // the selection runs from anchor to caret
    size_t limit = kDefaultLimit;
    int pendingLead = -1;  // a DBCS lead byte waiting for its trail byte
    bool focused = false;
    bool dragging = false;
    ~EditData() { wipe(text); }
};

EditData& data(HWND h) { return controlData<EditData>(h); }

bool password(HWND h) { return (get(h).style & ES_PASSWORD) != 0; }

// The start of the character before byte index i.
size_t prevChar(const std::string& t, size_t i) {
    size_t at = 0, last = 0;
    while (at < i) {
        last = at;
        at += (cp932::isLeadByte(uint8_t(t[at])) && at + 1 < t.size()) ? 2 : 1;
    }
    return last;
}

size_t nextChar(const std::string& t, size_t i) {
    if (i >= t.size()) return t.size();
    return i + ((cp932::isLeadByte(uint8_t(t[i])) && i + 1 < t.size()) ? 2 : 1);
}

// Replaces the text through a fresh buffer, so the old one is wiped before it goes.
void replaceText(EditData& d, std::string next) {
    wipe(d.text);
    d.text = std::move(next);
}

void changed(HWND h) {
    // A plain field shows its text in the window tree; a password field never does.
    if (!password(h)) get(h).text = data(h).text;
    InvalidateRect(h, nullptr, FALSE);
    notifyParent(h, EN_UPDATE);
    notifyParent(h, EN_CHANGE);
}

size_t selLow(const EditData& d) { return std::min(d.anchor, d.caret); }
size_t selHigh(const EditData& d) { return std::max(d.anchor, d.caret); }

// Deletes the selection; false when there was none.
bool deleteSelection(EditData& d) {
    size_t a = selLow(d), b = selHigh(d);
    if (a == b) return false;
    std::string next;
    next.reserve(d.text.capacity());
    next.append(d.text, 0, a);
    next.append(d.text, b, std::string::npos);
    replaceText(d, std::move(next));
    d.caret = d.anchor = a;
    return true;
}

// Whether a text fits the field's visible width: a field without
// ES_AUTOHSCROLL takes no more than it shows, as in Windows.
bool fits(HWND h, const std::string& text) {
    if (get(h).style & ES_AUTOHSCROLL) return true;
    auto font = controlFont(h);
    if (!font) return true;
    RECT c;
    GetClientRect(h, &c);
    const gdi::Rect t = gdi::editTextRect(gdi::Rect{0, 0, c.right, c.bottom}, *font);
    const std::string shown = gdi::editShownText(text, password(h));  // masks for a password
    return font->offsetOf(shown, shown.size()) <= t.width();
}

void insertBytes(HWND h, const char* bytes, size_t n) {
    EditData& d = data(h);
    const size_t a = selLow(d), b = selHigh(d);
    const bool withinLimit = d.text.size() - (b - a) + n <= d.limit;
    std::string next;
    if (withinLimit) {
        next.reserve(std::max(d.text.capacity(), d.text.size() + n + 16));
        next.append(d.text, 0, a);
        next.append(bytes, n);
        next.append(d.text, b, std::string::npos);
    }
    if (!withinLimit || !fits(h, next)) {
        wipe(next);
        notifyParent(h, EN_MAXTEXT);
        MessageBeep(0);
        return;
    }
    replaceText(d, std::move(next));
    d.caret = d.anchor = a + n;
    changed(h);
}

void moveCaret(HWND h, size_t to, bool extend) {
    EditData& d = data(h);
    d.caret = std::min(to, d.text.size());
    if (!extend) d.anchor = d.caret;
    InvalidateRect(h, nullptr, FALSE);
}

void paint(HWND h) {
    auto font = controlFont(h);
    EditData& d = data(h);
    if (!font) {
        ValidateRect(h, nullptr);
        return;
    }
    gdi::EditLook look;
    look.password = password(h);
    look.disabled = !IsWindowEnabled(h);
    look.caretVisible = d.focused && !look.disabled;
    look.caret = d.caret;
    if (d.focused) {
        look.selStart = selLow(d);
        look.selEnd = selHigh(d);
    }
    paintControl(h, [&](const gdi::Canvas& cv, gdi::Rect box) { gdi::drawEdit(cv, box, *font, d.text, look); });
}

size_t indexAt(HWND h, LPARAM lParam) {
    auto font = controlFont(h);
    EditData& d = data(h);
    if (!font) return d.text.size();
    RECT c;
    GetClientRect(h, &c);
    gdi::Rect box{0, 0, c.right, c.bottom};
    return gdi::editIndexAt(box, *font, d.text, short(LOWORD(lParam)), password(h));
}

// The creation text is the field's first text; the window keeps none.
LRESULT editCreate(HWND hwnd) {
    EditData& d = data(hwnd);
    Window& w = get(hwnd);
    replaceText(d, w.text);
    if (password(hwnd)) {
        wipe(w.text);
        d.noDumps = noCoreDumps();
    }
    d.caret = d.anchor = 0;
    return 0;
}

LRESULT editSetText(HWND hwnd, LPARAM lParam) {
    EditData& d = data(hwnd);
    const char* t = static_cast<const char*>(LParamToPtr(lParam));
    std::string next;
    next.reserve(std::max(d.text.capacity(), size_t(32)));
    next.append(t ? t : "");
    replaceText(d, std::move(next));
    d.caret = d.anchor = 0;
    d.pendingLead = -1;
    changed(hwnd);
    return TRUE;
}

LRESULT editGetText(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    char* buf = static_cast<char*>(LParamToPtr(lParam));
    if (!buf || wParam == 0) return 0;
    const std::string& t = data(hwnd).text;
    size_t n = std::min<size_t>(t.size(), size_t(wParam) - 1);
    std::copy_n(t.data(), n, buf);
    buf[n] = 0;
    return LRESULT(n);
}

LRESULT editSetSel(HWND hwnd, LPARAM lParam) {
    EditData& d = data(hwnd);
    size_t a = LOWORD(lParam), b = HIWORD(lParam);
    if (HIWORD(lParam) == 0xFFFF) b = d.text.size();
    if (LOWORD(lParam) == 0xFFFF) a = b;
    d.anchor = std::min(a, d.text.size());
    d.caret = std::min(b, d.text.size());
    InvalidateRect(hwnd, nullptr, FALSE);
    return 0;
}

LRESULT editSetFocus(HWND hwnd) {
    data(hwnd).focused = true;
    InvalidateRect(hwnd, nullptr, FALSE);
    notifyParent(hwnd, EN_SETFOCUS);
    return 0;
}

void endDrag(EditData& d) {
    if (d.dragging) {
        d.dragging = false;
        ReleaseCapture();
    }
}

LRESULT editKillFocus(HWND hwnd) {
    EditData& d = data(hwnd);
    d.focused = false;
    d.pendingLead = -1;
    endDrag(d);
    InvalidateRect(hwnd, nullptr, FALSE);
    notifyParent(hwnd, EN_KILLFOCUS);
    return 0;
}

// Deletes the selection, or else the character that `neighbour` finds from
// the caret (none at the end of the text: the neighbour is the caret).
void deleteOrNeighbour(HWND hwnd, size_t (*neighbour)(const std::string&, size_t)) {
    EditData& d = data(hwnd);
    if (!deleteSelection(d)) {
        size_t to = neighbour(d.text, d.caret);
        if (to == d.caret) return;
        d.anchor = to;
        deleteSelection(d);
    }
    changed(hwnd);
}

LRESULT editChar(HWND hwnd, WPARAM wParam) {
    EditData& d = data(hwnd);
    uint8_t c = uint8_t(wParam);
    if (d.pendingLead >= 0) {
        char pair[2] = {char(d.pendingLead), char(c)};
        d.pendingLead = -1;
        insertBytes(hwnd, pair, 2);
    } else if (c == VK_BACK) {
        deleteOrNeighbour(hwnd, prevChar);
    } else if (c < 0x20 || c == 0x7F) {
        // Enter, Tab, Esc and the like are not text.
    } else if (cp932::isLeadByte(c)) {
        d.pendingLead = c;
    } else {
        char one = char(c);
        insertBytes(hwnd, &one, 1);
    }
    return 0;
}

LRESULT editKeyDown(HWND hwnd, WPARAM wParam) {
    EditData& d = data(hwnd);
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool collapse = !shift && d.caret != d.anchor;  // an arrow ends the selection at its side
    switch (wParam) {
        case VK_LEFT: moveCaret(hwnd, collapse ? selLow(d) : prevChar(d.text, d.caret), shift); break;
        case VK_RIGHT: moveCaret(hwnd, collapse ? selHigh(d) : nextChar(d.text, d.caret), shift); break;
        case VK_HOME: moveCaret(hwnd, 0, shift); break;
        case VK_END: moveCaret(hwnd, d.text.size(), shift); break;
        case VK_DELETE: deleteOrNeighbour(hwnd, nextChar); break;
        default: break;
    }
    return 0;
}

LRESULT editPress(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (GetFocus() != hwnd) SetFocus(hwnd);
    if (GetFocus() != hwnd) return 0;
    if (msg == WM_LBUTTONDBLCLK) {
        SendMessage(hwnd, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
        return 0;
    }
    moveCaret(hwnd, indexAt(hwnd, lParam), (wParam & MK_SHIFT) != 0);
    data(hwnd).dragging = true;
    SetCapture(hwnd);
    return 0;
}

}  // namespace

bool isPasswordField(HWND hwnd) {
    Window* w = find(hwnd);
    return w && w->proc == editProc && (w->style & ES_PASSWORD);
}

bool isPasswordFieldInput(const MSG& msg) {
    bool keyOrPaint = (msg.message >= WM_KEYDOWN && msg.message <= WM_SYSCHAR) || msg.message == WM_PAINT;
    return keyOrPaint && isPasswordField(msg.hwnd);
}

LRESULT editProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CREATE: return editCreate(hwnd);
        case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        case WM_SETTEXT: return editSetText(hwnd, lParam);
        case WM_GETTEXT: return editGetText(hwnd, wParam, lParam);
        case WM_GETTEXTLENGTH: return LRESULT(data(hwnd).text.size());
        case EM_LIMITTEXT: data(hwnd).limit = wParam ? size_t(wParam) : kDefaultLimit; return 0;
        case EM_SETSEL: return editSetSel(hwnd, lParam);
        case EM_GETSEL: return MAKELONG(WORD(selLow(data(hwnd))), WORD(selHigh(data(hwnd))));
        case WM_SETFOCUS: return editSetFocus(hwnd);
        case WM_KILLFOCUS: return editKillFocus(hwnd);
        case WM_ENABLE: InvalidateRect(hwnd, nullptr, FALSE); return 0;
        case WM_CHAR: return editChar(hwnd, wParam);
        case WM_KEYDOWN: return editKeyDown(hwnd, wParam);
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: return editPress(hwnd, msg, wParam, lParam);
        case WM_MOUSEMOVE:
            if (data(hwnd).dragging) moveCaret(hwnd, indexAt(hwnd, lParam), true);
            return 0;
        case WM_LBUTTONUP: endDrag(data(hwnd)); return 0;
        case WM_PAINT: paint(hwnd); return 0;
        case WM_ERASEBKGND: return 1;
        case WM_NCDESTROY:
            wipe(data(hwnd).text);
            data(hwnd).noDumps.reset();
            return 0;
        default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

}  // namespace qms::win::user
