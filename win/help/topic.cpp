// SPDX-License-Identifier: GPL-3.0-or-later
#include "win/help/topic.h"

#include <cstdint>
#include <optional>

#include "win/kernel/cp932.h"
#include "win/utf8.h"

namespace qms::win::help {

namespace {

// The part that collected text belongs to; None means that text is being skipped.
enum class Part { None, Caption, Title, Text, Term, Definition };

// What an opening tag starts; nullopt for a tag that neither starts nor ends a part.
std::optional<Part> partOf(std::string_view name) {
    // The page's title element becomes the window caption, while the topic's own title comes from
    // h1.
    if (name == "title") return Part::Caption;
    if (name == "h1") return Part::Title;
    if (name == "p" || name == "li") return Part::Text;
    if (name == "dt") return Part::Term;
    if (name == "dd") return Part::Definition;
    return std::nullopt;
}

// Tags inside a paragraph that keep its text going.
bool isInline(std::string_view name) {
    for (std::string_view t :
         {"a",   "b",    "i",    "em",   "strong", "span", "code", "kbd",  "small", "big", "u", "tt",
          "var", "samp", "cite", "abbr", "q",      "sub",  "sup",  "font", "ruby",  "rt",  "rp"})
        if (name == t) return true;
    return false;
}

char lowerAscii(char c) { return char(qms::win::cp932::lowerAscii(static_cast<unsigned char>(c))); }

}  // namespace

size_t decodeEntity(std::string_view at, std::string& out) {
    // Only the few bytes an entity can take are looked at, so that a topic
    // of many '&' is read in one pass.
    const std::string_view window = at.substr(0, kEntityLimit);
    const size_t semi = window.find(';');
    if (semi == std::string_view::npos) return 0;
    std::string_view name = window.substr(1, semi - 1);
    static const struct {
        std::string_view name, text;
    } named[] = {{"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", " "}};
    for (auto& n : named)
        if (name == n.name) {
            out += n.text;
            return semi + 1;
        }
    if (name.size() < 2 || name[0] != '#') return 0;
    bool hex = name[1] == 'x' || name[1] == 'X';
    std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty()) return 0;
    uint32_t cp = 0;
    for (char c : digits) {
        int d = c >= '0' && c <= '9'          ? c - '0'
                : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                              : -1;
        if (d < 0) return 0;
        cp = cp * (hex ? 16 : 10) + uint32_t(d);
        if (cp > 0x10FFFF) return 0;
    }
    if (cp != 0) win::appendUtf8(out, cp);
    return semi + 1;
}

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

class Reader {
public:
    explicit Reader(std::string_view html) : html_(html) {}

    Topic run() {
        size_t i = 0;
        while (i < html_.size()) {
            char c = html_[i];
            if (c == '<') {
                i = tag(i);
            } else if (c == '&') {
                size_t used = part_ == Part::None ? 0 : decodeEntity(html_.substr(i), text_);
                if (used == 0) {
                    if (part_ != Part::None) text_ += '&';
                    used = 1;
                }
                i += used;
            } else {
                if (part_ != Part::None) {
                    if (isSpace(c)) {
                        if (!text_.empty() && text_.back() != ' ' && text_.back() != '\n') text_ += ' ';
                    } else {
                        text_ += c;
                    }
                }
                ++i;
            }
        }
        flush();
        return std::move(topic_);
    }

private:
    // Reads the tag (or comment, or declaration) at html_[i]; returns where
    // reading goes on.
    size_t tag(size_t i) {
        if (html_.substr(i, 4) == "<!--") {
            size_t end = html_.find("-->", i + 4);
            return end == std::string_view::npos ? html_.size() : end + 3;
        }
        size_t end = html_.find('>', i + 1);
        if (end == std::string_view::npos) return html_.size();
        std::string_view body = html_.substr(i + 1, end - i - 1);
        bool closing = !body.empty() && body[0] == '/';
        if (closing) body.remove_prefix(1);
        std::string name;
        // The name ends at white space or a slash, so "<br/>" gives "br" and "<P class=x>" gives
        // "p".
        for (char c : body) {
            if (isSpace(c) || c == '/') break;
            name += lowerAscii(c);
        }
        if (name.empty() || name[0] == '!' || name[0] == '?') return end + 1;  // <!DOCTYPE>, <?xml?>
        // The content is jumped over as a whole, since a '<' in a script would otherwise be read
        // as a tag. The part under way stays open.
        if (!closing && (name == "script" || name == "style")) {
            size_t close = html_.find("</" + name, end + 1);
            if (close == std::string_view::npos) {
                // Also a closing tag in capitals.
                close = html_.find("</" + qms::win::cp932::upperCopy(name), end + 1);
            }
            if (close == std::string_view::npos) return html_.size();
            size_t after = html_.find('>', close);
            return after == std::string_view::npos ? html_.size() : after + 1;
        }
        // A break stays inside its part as a newline, with the blanks before it removed; run then
        // adds none after it.
        if (name == "br") {
            if (part_ != Part::None) {
                while (!text_.empty() && text_.back() == ' ') text_.pop_back();
                text_ += '\n';
            }
            return end + 1;
        }
        if (isInline(name)) return end + 1;
        // Any other tag ends the part under way, as a new block does in HTML.
        flush();
        // flush has set part_ to None, so after a closing tag, or an opening one such as "div",
        // text is skipped until the next tag that partOf knows. "<p>one<p>two" gives two
        // paragraphs without any closing tag.
        if (!closing)
            if (auto p = partOf(name)) part_ = *p;
        return end + 1;
    }

    // Resets part_ and text_ before it can return early, so the next part starts empty even when
    // this one had no text. A blank is dropped at either end and beside a newline: "a \n b "
    // becomes "a\nb".
    void flush() {
        Part part = part_;
        part_ = Part::None;
        // Trimmed, and no blank around a line break.
        std::string t;
        for (size_t k = 0; k < text_.size(); ++k) {
            char c = text_[k];
            if (c == ' ' && (t.empty() || t.back() == '\n' || k + 1 == text_.size() || text_[k + 1] == '\n'))
                continue;
            t += c;
        }
        text_.clear();
        while (!t.empty() && t.back() == '\n') t.pop_back();
        if (part == Part::None || t.empty()) return;
        std::string bytes = cp932::fromUtf8(t);
        switch (part) {
            case Part::Caption:
                // The first caption with text wins and later ones are dropped, unlike headings,
                // where a further one is kept as a paragraph.
                if (topic_.caption.empty()) topic_.caption = bytes;
                break;
            case Part::Title:
                if (topic_.title.empty()) {
                    topic_.title = bytes;
                    break;
                }
                topic_.paragraphs.push_back({Paragraph::Kind::Text, bytes});  // a second heading
                break;
            case Part::Text: topic_.paragraphs.push_back({Paragraph::Kind::Text, bytes}); break;
            case Part::Term: topic_.paragraphs.push_back({Paragraph::Kind::Term, bytes}); break;
            case Part::Definition: topic_.paragraphs.push_back({Paragraph::Kind::Definition, bytes}); break;
            case Part::None: break;
        }
    }

    std::string_view html_;
    Part part_ = Part::None;
    std::string text_;  // UTF-8 of the part under way
    Topic topic_;
};

}  // namespace

// The returned Topic owns its strings, so `html` may go away afterwards. An empty page gives an
// empty topic.
Topic parseTopic(std::string_view html) { return Reader(html).run(); }

}  // namespace qms::win::help
