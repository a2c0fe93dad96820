// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/ttf/face.h"

#include <SDL_ttf.h>

#include <mutex>

namespace qms::host {

namespace {

// SDL2_ttf is started with the first open face and stopped with the last.
std::mutex ttfMutex;
int ttfUsers = 0;

Expected<void, std::string> ttfAcquire() {
    std::lock_guard lock(ttfMutex);
    if (ttfUsers == 0 && TTF_Init() != 0)
        return Unexpected(std::string("cannot start the font renderer: ") + TTF_GetError());
    ++ttfUsers;
    return {};
}

void ttfRelease() {
    std::lock_guard lock(ttfMutex);
    if (--ttfUsers == 0) TTF_Quit();
}

}  // namespace

struct Face::Impl {
    TTF_Font* font = nullptr;
    // The font is closed first, because releasing the last user shuts the library down.
    ~Impl() {
        TTF_CloseFont(font);
        ttfRelease();
    }
};

Expected<std::unique_ptr<Face>, std::string> Face::open(const std::string& file, int height) {
    if (auto started = ttfAcquire(); !started) return Unexpected(std::move(started).error());
    TTF_Font* font = nullptr;
    for (int size = height; size >= height / 2; --size) {
        if (font) TTF_CloseFont(font);
        font = TTF_OpenFont(file.c_str(), size);
        if (!font || TTF_FontHeight(font) <= height) break;
    }
    if (!font) {
        std::string why = "cannot open the font " + file + ": " + TTF_GetError();
        ttfRelease();
        return Unexpected(std::move(why));
    }
    TTF_SetFontHinting(font, TTF_HINTING_MONO);
    TTF_SetFontKerning(font, 0);
    auto impl = std::make_unique<Impl>();
    impl->font = font;
    return std::unique_ptr<Face>(new Face(std::move(impl)));
}

Face::Face(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Face::~Face() = default;

int Face::lineHeight() const { return TTF_FontHeight(impl_->font); }
int Face::ascent() const { return TTF_FontAscent(impl_->font); }

std::optional<int> Face::advance(uint32_t codePoint) const {
    int adv = 0;
    if (!TTF_GlyphIsProvided32(impl_->font, codePoint) ||
        TTF_GlyphMetrics32(impl_->font, codePoint, nullptr, nullptr, nullptr, nullptr, &adv) != 0)
        return std::nullopt;
    return adv;
}

Face::Bitmap Face::render(uint32_t codePoint) const {
    Bitmap b;
    if (!TTF_GlyphIsProvided32(impl_->font, codePoint)) return b;
    SDL_Surface* s = TTF_RenderGlyph32_Solid(impl_->font, codePoint, SDL_Color{255, 255, 255, 255});
    if (!s) return b;
    // An 8-bit surface: index 0 is the background, anything else ink.
    b.width = s->w;
    b.height = s->h;
    b.ink.assign(size_t(s->w) * size_t(s->h), 0);
    for (int r = 0; r < s->h; ++r) {
        // Surface rows lie `pitch` bytes apart, which may exceed the width; `ink` is packed
        // without gaps.
        const auto* src = static_cast<const uint8_t*>(s->pixels) + size_t(r) * size_t(s->pitch);
        for (int c = 0; c < s->w; ++c) b.ink[size_t(r) * size_t(s->w) + size_t(c)] = src[c] ? 1 : 0;
    }
    SDL_FreeSurface(s);
    return b;
}

}  // namespace qms::host
