// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows 3.1 look: frames, captions and controls drawn as plain
// functions over a Canvas (a framebuffer and a clip rectangle). They know
// rectangles, states and texts only; the window system decides what to draw
// where, and when. Texts are CP932 labels ('&' marks the mnemonic).
#pragma once
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "win/gdi/canvas.h"
#include "win/gdi/font.h"

namespace qms::win::gdi {

// The system colours of the default Windows 3.1 scheme, as 0xRRGGBB.
namespace color {
inline constexpr uint32_t Black = 0x000000;
inline constexpr uint32_t White = 0xFFFFFF;
inline constexpr uint32_t Desktop = 0xC0C0C0;
inline constexpr uint32_t AppWorkspace = 0xFFFFFF;
inline constexpr uint32_t Window = 0xFFFFFF;  // also the dialog background
inline constexpr uint32_t WindowText = 0x000000;
inline constexpr uint32_t WindowFrame = 0x000000;
inline constexpr uint32_t ActiveCaption = 0x000080;
inline constexpr uint32_t CaptionText = 0xFFFFFF;
inline constexpr uint32_t InactiveCaption = 0xFFFFFF;
inline constexpr uint32_t InactiveCaptionText = 0x000000;
inline constexpr uint32_t ButtonFace = 0xC0C0C0;
inline constexpr uint32_t ButtonShadow = 0x808080;
inline constexpr uint32_t ButtonHighlight = 0xFFFFFF;
inline constexpr uint32_t ButtonText = 0x000000;
inline constexpr uint32_t GrayText = 0x808080;
inline constexpr uint32_t Highlight = 0x000080;
inline constexpr uint32_t HighlightText = 0xFFFFFF;
inline constexpr uint32_t Menu = 0xFFFFFF;
inline constexpr uint32_t MenuText = 0x000000;
inline constexpr uint32_t ScrollBar = 0xC0C0C0;
}  // namespace color

// Sizes of the frame parts, in pixels.
inline constexpr int kDialogFrame = 4;     // a modal frame on each side
inline constexpr int kCaptionHeight = 20;  // the caption bar and the line under it
inline constexpr int kScrollArrow = 17;    // arrow buttons of scroll bars and combo boxes
inline constexpr int kCheckBoxSize = 13;
inline constexpr int kIconSize = 32;  // icons, square

// ---- Dialog frame and caption ----------------------------------------------

struct FrameLook {
    bool active = true;
    bool caption = true;   // WS_CAPTION: a caption bar under the top frame
    bool sysMenu = false;  // the system-menu box at the left of the caption
};

// The client area inside a modal frame drawn on `window`.
Rect dialogClientRect(const Rect& window, bool caption);
// The window size around a client area of `client`.
Size dialogWindowSize(Size client, bool caption);
// The caption bar (text and system-menu box) and the system-menu box in it.
Rect captionBarRect(const Rect& window);
Rect sysMenuBoxRect(const Rect& window);
// Draws the modal frame, the caption bar with `caption` centred in the
// system font, and the system-menu box. The client area is left alone.
void drawDialogFrame(const Canvas& canvas, const Rect& window, const Font& font, std::string_view caption,
                     const FrameLook& look);

// ---- Buttons -----------------------------------------------------------------

struct ButtonLook {
    bool pressed = false;
    bool isDefault = false;  // the default push button: a thicker black border
    bool focused = false;    // a dotted focus rectangle around the text
    bool disabled = false;   // grey text
};
void drawPushButton(const Canvas& canvas, const Rect& r, const Font& font, std::string_view label,
                    const ButtonLook& look);
// The rectangle a push button's focus rectangle takes.
Rect pushButtonFocusRect(const Rect& r, const Font& font, std::string_view label, bool pressed);

struct CheckLook {
    bool checked = false;
    bool pressed = false;   // the mouse holds it down: a thicker box
    bool focused = false;   // a dotted rectangle around the label
    bool disabled = false;  // grey label
};
// A check box: the 13x13 box at the left, vertically centred, the label
// after it; `background` fills the rest of `r`.
void drawCheckBox(const Canvas& canvas, const Rect& r, const Font& font, std::string_view label,
                  const CheckLook& look, uint32_t background = color::Window);
Rect checkBoxBoxRect(const Rect& r);

// A group box: a black frame whose top edge runs through the middle of the
// label's line, broken by the label. The inside is not painted.
void drawGroupBox(const Canvas& canvas, const Rect& r, const Font& font, std::string_view label, bool disabled,
                  uint32_t background = color::Window);

// Left-aligned, word-wrapped static text with '&' mnemonics (or not, for
// SS_NOPREFIX); `background` fills `r` first.
void drawStaticText(const Canvas& canvas, const Rect& r, const Font& font, std::string_view text, bool disabled,
                    uint32_t background = color::Window, bool mnemonics = true);

// ---- Edit field ----------------------------------------------------------------

struct EditLook {
    bool password = false;  // ES_PASSWORD: one '*' per character
    bool disabled = false;
    bool caretVisible = false;
    size_t caret = 0;     // byte index of the caret in the text
    size_t selStart = 0;  // selected bytes [selStart, selEnd), shown highlighted
    size_t selEnd = 0;
};
// The text as the field shows it: the text itself, or '*' per character.
std::string editShownText(std::string_view text, bool password);
// The rectangle the text is drawn in (inside the border and margin).
Rect editTextRect(const Rect& r, const Font& font);
// The caret at byte index `index` of `text`: one pixel wide, a cell high.
Rect editCaretRect(const Rect& r, const Font& font, std::string_view text, size_t index, bool password);
// The byte index of the character boundary nearest to x (for clicks).
size_t editIndexAt(const Rect& r, const Font& font, std::string_view text, int x, bool password);
// A bordered single-line edit field with its text, selection and caret.
void drawEdit(const Canvas& canvas, const Rect& r, const Font& font, std::string_view text, const EditLook& look);

// ---- Drop-down list combo box -------------------------------------------------

struct ComboLook {
    bool focused = false;  // the selection shown highlighted
    bool disabled = false;
    bool buttonPressed = false;  // the drop button held down
};
// Height of the closed field for `font`.
int comboFieldHeight(const Font& font);
// The drop button at the right of the field.
Rect comboButtonRect(const Rect& field);
// The closed field with the selected item's text (empty: no selection).
void drawComboField(const Canvas& canvas, const Rect& field, const Font& font, std::string_view selected,
                    const ComboLook& look);
// Height of one item in the open list.
int comboItemHeight(const Font& font);
// The open list in `list`: items from `top` down, `selected` highlighted
// (-1: none).
void drawComboList(const Canvas& canvas, const Rect& list, const Font& font, std::span<const std::string_view> items,
                   int selected, int top = 0);
// The index of the item at y in the open list (from `top`), or -1.
int comboListItemAt(const Rect& list, const Font& font, int itemCount, int y, int top = 0);

// ---- Scroll bars ---------------------------------------------------------------

enum class ScrollPart { None, LineLeft, LineRight, PageLeft, PageRight, Thumb };

struct ScrollLayout {
    Rect leftArrow;
    Rect rightArrow;
    Rect trough;  // between the arrows
    Rect thumb;   // empty when the range is empty
};
// `pos` is clamped into [min, max] for the thumb.
ScrollLayout layoutHScroll(const Rect& r, int min, int max, int pos);
ScrollPart hscrollHitTest(const ScrollLayout& layout, int x, int y);
// The position a thumb dragged to `thumbLeft` stands for (rounded, clamped).
int hscrollPosForThumb(const ScrollLayout& layout, int min, int max, int thumbLeft);

struct ScrollLook {
    bool disabled = false;                  // grey arrows, no thumb
    ScrollPart pressed = ScrollPart::None;  // arrow or page area held down
    bool thumbInverted = false;             // the focus flash of the thumb
};
void drawHScroll(const Canvas& canvas, const Rect& r, int min, int max, int pos, const ScrollLook& look);

// A vertical bar is the horizontal one turned: its up arrow, the page area
// above the thumb and the down arrow are leftArrow, PageLeft and rightArrow
// (LineLeft scrolls up).
ScrollLayout layoutVScroll(const Rect& r, int min, int max, int pos);
ScrollPart vscrollHitTest(const ScrollLayout& layout, int x, int y);
int vscrollPosForThumb(const ScrollLayout& layout, int min, int max, int thumbTop);
void drawVScroll(const Canvas& canvas, const Rect& r, int min, int max, int pos, const ScrollLook& look);

// ---- Popup menu (the system menu) ----------------------------------------------

struct MenuItem {
    std::string_view text;  // "&Label\tAccelerator"; ignored for separators
    bool grayed = false;
    bool separator = false;
};
struct MenuLayout {
    Rect frame;               // the whole popup
    std::vector<Rect> items;  // one per item, separators included
};
// The popup with its top-left corner at (x, y).
MenuLayout layoutMenu(const Font& font, int x, int y, std::span<const MenuItem> items);
int menuItemAt(const MenuLayout& layout, int x, int y);  // -1 outside any item
void drawMenu(const Canvas& canvas, const MenuLayout& layout, const Font& font, std::span<const MenuItem> items,
              int selected);

// ---- Message box -----------------------------------------------------------------

struct MessageBoxLayout {
    Size client;  // the client area; dialogWindowSize gives the window
    Rect icon;    // empty without an icon
    Rect text;    // wrapped text, drawn with drawStaticText
    std::vector<Rect> buttons;
};
// Lays out a message box's client area: the icon at the top left, the text
// wrapped to at most a little over half the screen's width beside it, and
// `buttons` push buttons centred in a row below; wide enough for `caption`.
MessageBoxLayout layoutMessageBox(const Font& font, std::string_view text, bool icon, int buttons,
                                  std::string_view caption, int screenWidth);

}  // namespace qms::win::gdi
