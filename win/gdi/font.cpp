#include "win/gdi/font.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "host/ttf/face.h"
#include "win/kernel/cp932.h"
#include "win/utf8.h"

namespace qms::gdi {

namespace {

struct PatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;

bool hasFamily(FcPattern* p, const char* family) {
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(p, FC_FAMILY, i, &name) == FcResultMatch; ++i)
        if (FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8*>(family)) == 0) return true;
    return false;
}

bool coversJapanese(FcPattern* p) {
    FcLangSet* langs = nullptr;
    return FcPatternGetLangSet(p, FC_LANG, 0, &langs) == FcResultMatch &&
           FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("ja")) == FcLangEqual;
}

// The font file: IPA Gothic if fontconfig knows it, else the best Japanese
// font it offers (fixed pitch preferred). fontconfig always answers with
// some font, so each answer is checked for what was asked.
std::optional<std::string> findJapaneseFont(std::string* error) {
    if (!FcInit()) {
        if (error) *error = "cannot find a font: fontconfig does not start";
        return std::nullopt;
    }
    struct Query {
        const char* pattern;
        const char* family;  // required family, or null
    };
    static constexpr Query queries[] = {
        {"IPAGothic:lang=ja", "IPAGothic"},
        {":lang=ja:spacing=mono", nullptr},
        {":lang=ja", nullptr},
    };
    for (const Query& q : queries) {
        PatternPtr pattern(FcNameParse(reinterpret_cast<const FcChar8*>(q.pattern)));
        if (!pattern) continue;
        FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
        FcDefaultSubstitute(pattern.get());
        FcResult result = FcResultNoMatch;
        PatternPtr match(FcFontMatch(nullptr, pattern.get(), &result));
        if (!match) continue;
        FcChar8* file = nullptr;
        if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch) continue;
        if (q.family && !hasFamily(match.get(), q.family)) continue;
        if (!coversJapanese(match.get())) continue;
        return std::string(reinterpret_cast<const char*>(file));
    }
    if (error)
        *error = "no Japanese font found: fontconfig offers neither IPAGothic nor any font for "
                 "\":lang=ja\" (install fonts-ipafont-gothic)";
    return std::nullopt;
}

size_t charLength(std::string_view s, size_t i) {
    return cp932::isLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1;
}

uint16_t charCode(std::string_view s, size_t i, size_t len) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    return len == 2 ? uint16_t(b0 << 8 | static_cast<unsigned char>(s[i + 1])) : b0;
}

// The first code point of a UTF-8 text, 0 when there is none.
uint32_t firstCodePoint(std::string_view u) { return u.empty() ? 0 : utf8CodePointAt(u, 0).value_or(0); }

bool isJapanese(uint16_t code) { return code > 0xFF || (code >= 0xA1 && code <= 0xDF); }

// Characters that never start a line (closing punctuation, small kana,
// prolonged sound marks) and that never end one (opening brackets).
bool noLineStart(uint16_t c) {
    static constexpr uint16_t table[] = {
        ')',    ']',    '}',    '.',    ',',    '!',    '?',    ':',    ';',    0xA1,   0xA3,   0xA4,
        0xA5,   0xA7,   0xA8,   0xA9,   0xAA,   0xAB,   0xAC,   0xAD,   0xAE,   0xAF,   0xB0,   0xDE,
        0xDF,   0x8141, 0x8142, 0x8143, 0x8144, 0x8145, 0x8146, 0x8147, 0x8148, 0x8149, 0x814A, 0x814B,
        0x8152, 0x8153, 0x8154, 0x8155, 0x8158, 0x815B, 0x8166, 0x8168, 0x816A, 0x816C, 0x816E, 0x8170,
        0x8172, 0x8174, 0x8176, 0x8178, 0x817A, 0x829F, 0x82A1, 0x82A3, 0x82A5, 0x82A7, 0x82C1, 0x82E1,
        0x82E3, 0x82E5, 0x82EC, 0x8340, 0x8342, 0x8344, 0x8346, 0x8348, 0x8362, 0x8383, 0x8385, 0x8387,
        0x838E, 0x8395, 0x8396,
    };
    return std::find(std::begin(table), std::end(table), c) != std::end(table);
}

bool noLineEnd(uint16_t c) {
    static constexpr uint16_t table[] = {'(',    '[',    '{',    0xA2,   0x8165, 0x8167, 0x8169,
                                         0x816B, 0x816D, 0x816F, 0x8171, 0x8173, 0x8175, 0x8177, 0x8179};
    return std::find(std::begin(table), std::end(table), c) != std::end(table);
}

void wrapParagraph(const Font& font, std::string_view para, int width, std::vector<std::string_view>& lines) {
    const size_t n = para.size();
    size_t start = 0;
    do {
        size_t i = start;
        int w = 0;
        size_t brk = std::string_view::npos;  // line content ends here at the last opportunity
        size_t resume = 0;                    // and the next line starts here
        uint16_t prev = 0;
        bool overflow = false;
        while (i < n) {
            const size_t len = charLength(para, i);
            const uint16_t code = charCode(para, i, len);
            if (code == ' ') {
                brk = i;
                resume = i + 1;
            } else if (i > start && (isJapanese(prev) || isJapanese(code)) && prev != ' ' && !noLineStart(code) &&
                       !noLineEnd(prev)) {
                brk = i;
                resume = i;
            }
            const int cw = len == 2 ? font.maxCharWidth() : font.charWidth();
            if (w + cw > width && i > start) {
                overflow = true;
                break;
            }
            w += cw;
            prev = code;
            i += len;
        }
        if (!overflow) {
            lines.push_back(para.substr(start));
            return;
        }
        if (brk == std::string_view::npos || brk <= start) {
            brk = i;  // no place to break: split the word
            resume = i;
        }
        size_t end = brk;
        while (end > start && para[end - 1] == ' ') --end;
        lines.push_back(para.substr(start, end - start));
        start = resume;
        while (start < n && para[start] == ' ') ++start;
    } while (start < n);
}

}  // namespace

Label parseLabel(std::string_view s) {
    Label label;
    label.text.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        if (s[i] == '&') {
            if (i + 1 < s.size() && s[i + 1] == '&') {
                label.text += '&';
                i += 2;
            } else {
                if (i + 1 < s.size() && label.underline == Label::npos) label.underline = label.text.size();
                ++i;
            }
            continue;
        }
        const size_t len = charLength(s, i);
        label.text.append(s.substr(i, len));
        i += len;
    }
    return label;
}

uint8_t mnemonicOf(std::string_view s) {
    const Label label = parseLabel(s);
    if (label.underline == Label::npos) return 0;
    const auto c = static_cast<unsigned char>(label.text[label.underline]);
    if (charLength(label.text, label.underline) == 2) return 0;
    return cp932::upperAscii(c);
}

int Font::heightForPoints(int points) { return (points * 96 + 36) / 72; }

std::shared_ptr<Font> Font::open(int height, std::string* error) {
    if (height < 6 || height > 200) {
        if (error) *error = "no font can have a " + std::to_string(height) + "-pixel cell";
        return nullptr;
    }
    const std::optional<std::string> file = findJapaneseFont(error);
    if (!file) return nullptr;
    // The renderer's line height must fit the cell; IPA Gothic fits at
    // exactly the cell height, other faces may need a smaller size.
    std::string why;
    std::unique_ptr<host::Face> face = host::Face::open(*file, height, why);
    if (!face) {
        if (error) *error = why;
        return nullptr;
    }
    return std::shared_ptr<Font>(new Font(std::move(face), *file, height));
}

Font::Font(std::unique_ptr<host::Face> face, std::string file, int height)
    : face_(std::move(face)), file_(std::move(file)), height_(height) {
    // The cells are the hinted advances of a Latin letter and a kana; a face
    // without them gets the usual 1:2 cells.
    const auto advance = [&](uint32_t cp, int fallback) {
        const std::optional<int> adv = face_->advance(cp);
        if (!adv || *adv <= 0) return fallback;
        return std::min(*adv, 2 * height_);
    };
    halfWidth_ = advance('A', (height_ + 1) / 2);
    fullWidth_ = std::max(halfWidth_, advance(0x3042, 2 * halfWidth_));
    glyphTop_ = std::max(0, (height_ - face_->lineHeight()) / 2);
    ascent_ = std::min(height_ - 1, glyphTop_ + face_->ascent());
}

Font::~Font() = default;

const Font::Glyph& Font::glyph(uint16_t code) const {
    if (auto it = glyphs_.find(code); it != glyphs_.end()) return it->second;
    Glyph g;
    g.width = code > 0xFF ? maxCharWidth() : charWidth();
    g.mask.assign(size_t(g.width) * size_t(height_), 0);
    // Control characters and unconvertible bytes show as blank cells.
    if (code > ' ' && code != 0x7F) {
        const char bytes[2] = {char(code >> 8), char(code & 0xFF)};
        const std::string_view cp932 = code > 0xFF ? std::string_view(bytes, 2) : std::string_view(bytes + 1, 1);
        const uint32_t cp = firstCodePoint(cp932::toUtf8(cp932));
        if (cp != 0 && cp != 0xFFFD) {
            const host::Face::Bitmap ink = face_->render(cp);
            const int dx = std::max(0, (g.width - ink.width) / 2);
            for (int r = 0; r < ink.height; ++r) {
                const int y = glyphTop_ + r;
                if (y < 0 || y >= height_) continue;
                for (int c = 0; c < ink.width && dx + c < g.width; ++c)
                    if (ink.ink[size_t(r) * size_t(ink.width) + size_t(c)])
                        g.mask[size_t(y) * size_t(g.width) + size_t(dx + c)] = 1;
            }
        }
    }
    return glyphs_.emplace(code, std::move(g)).first->second;
}

Size Font::measure(std::string_view text) const { return {offsetOf(text, text.size()), height_}; }

int Font::offsetOf(std::string_view text, size_t index) const {
    int x = 0;
    for (size_t i = 0; i < text.size() && i < index;) {
        const size_t len = charLength(text, i);
        x += len == 2 ? maxCharWidth() : charWidth();
        i += len;
    }
    return x;
}

int Font::drawLine(const Canvas& canvas, int x, int y, std::string_view text, size_t underline,
                   uint32_t color) const {
    const Rect& clip = canvas.clip();
    host::Framebuffer& fb = canvas.framebuffer();
    const int x0 = x;
    for (size_t i = 0; i < text.size();) {
        const size_t len = charLength(text, i);
        const int cw = len == 2 ? maxCharWidth() : charWidth();
        const Rect cell{x, y, x + cw, y + height_};
        const Rect visible = cell.intersect(clip);
        if (!visible.empty()) {
            const Glyph& g = glyph(charCode(text, i, len));
            for (int py = visible.top; py < visible.bottom; ++py) {
                const uint8_t* m = g.mask.data() + size_t(py - y) * size_t(g.width);
                uint32_t* dst = fb.row(py);
                for (int px = visible.left; px < visible.right; ++px)
                    if (m[px - x]) dst[px] = color;
            }
            if (i == underline) canvas.hline(x, x + cw, y + std::min(ascent_ + 1, height_ - 1), color);
        }
        x += cw;
        i += len;
    }
    return x - x0;
}

int Font::draw(const Canvas& canvas, int x, int y, std::string_view text, uint32_t color,
               std::optional<uint32_t> background) const {
    if (background) canvas.fill({x, y, x + measure(text).cx, y + height_}, *background);
    return drawLine(canvas, x, y, text, Label::npos, color);
}

Size Font::measureLabel(std::string_view label) const { return measure(parseLabel(label).text); }

int Font::drawLabel(const Canvas& canvas, int x, int y, std::string_view s, uint32_t color,
                    std::optional<uint32_t> background) const {
    const Label label = parseLabel(s);
    if (background) canvas.fill({x, y, x + measure(label.text).cx, y + height_}, *background);
    return drawLine(canvas, x, y, label.text, label.underline, color);
}

std::vector<std::string_view> Font::wrap(std::string_view text, int width) const {
    std::vector<std::string_view> lines;
    for (size_t p = 0;;) {
        const size_t nl = text.find('\n', p);
        std::string_view para = text.substr(p, nl == std::string_view::npos ? std::string_view::npos : nl - p);
        if (!para.empty() && para.back() == '\r') para.remove_suffix(1);
        wrapParagraph(*this, para, width, lines);
        if (nl == std::string_view::npos) break;
        p = nl + 1;
    }
    return lines;
}

Size Font::measureWrapped(std::string_view text, int width, bool mnemonics) const {
    const std::string shown = mnemonics ? parseLabel(text).text : std::string(text);
    const auto lines = wrap(shown, width);
    Size size{0, int(lines.size()) * height_};
    for (std::string_view line : lines) size.cx = std::max(size.cx, measure(line).cx);
    return size;
}

int Font::drawWrapped(const Canvas& canvas, const Rect& box, std::string_view text, uint32_t color,
                      bool mnemonics) const {
    const Label label = mnemonics ? parseLabel(text) : Label{std::string(text)};
    const Canvas inBox = canvas.narrowed(box);
    const auto lines = wrap(label.text, box.width());
    int y = box.top;
    for (std::string_view line : lines) {
        if (y >= box.bottom) break;
        size_t underline = Label::npos;
        if (label.underline != Label::npos) {
            const size_t begin = size_t(line.data() - label.text.data());
            if (label.underline >= begin && label.underline < begin + line.size()) underline = label.underline - begin;
        }
        drawLine(inBox, box.left, y, line, underline, color);
        y += height_;
    }
    return int(lines.size()) * height_;
}

}  // namespace qms::gdi
