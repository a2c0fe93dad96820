// SPDX-License-Identifier: GPL-3.0-or-later
// The screen's pixels: one 32-bit XRGB word per pixel, row after row.
// win/gdi draws into it, movies/ copies frames into it, hosts show or snap it.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace qms::host {

struct Framebuffer {
    int width = 0;
    int height = 0;
    // The pixels (width * height, 0x00RRGGBB) while the framebuffer holds
    // them itself; empty while it lives in a display's memory (lend()).
    std::vector<uint32_t> pixels;

    Framebuffer() = default;
    Framebuffer(int w, int h) : width(w), height(h), pixels(size_t(w) * size_t(h), 0) {}
    // A copy holds its pixels itself, wherever the original's live.
    Framebuffer(const Framebuffer& o) : width(o.width), height(o.height), pixels(o.data(), o.data() + o.size()) {}
    Framebuffer& operator=(const Framebuffer& o) {
        if (this != &o) *this = Framebuffer(o);
        return *this;
    }
    Framebuffer(Framebuffer&& o) noexcept
        : width(o.width), height(o.height), pixels(std::move(o.pixels)), memory_(std::exchange(o.memory_, nullptr)) {}
    Framebuffer& operator=(Framebuffer&& o) noexcept {
        width = o.width;
        height = o.height;
        pixels = std::move(o.pixels);
        memory_ = std::exchange(o.memory_, nullptr);
        return *this;
    }

    size_t size() const { return size_t(width) * size_t(height); }
    uint32_t* data() { return memory_ ? memory_ : pixels.data(); }
    const uint32_t* data() const { return memory_ ? memory_ : pixels.data(); }
    uint32_t* row(int y) { return data() + size_t(y) * size_t(width); }
    const uint32_t* row(int y) const { return data() + size_t(y) * size_t(width); }
    uint32_t at(int x, int y) const { return row(y)[x]; }

    // From now on the pixels live in `memory` (size() words, rows packed),
    // which the caller keeps alive until reclaim(): a host lends the
    // window's own pixels, so that what is drawn is shown without a copy.
    void lend(uint32_t* memory) {
        std::copy(data(), data() + size(), memory);
        memory_ = memory;
        std::vector<uint32_t>().swap(pixels);
    }
    // The pixels back into memory of the framebuffer's own, before the lent
    // memory goes.
    void reclaim() {
        if (!memory_) return;
        pixels.assign(memory_, memory_ + size());
        memory_ = nullptr;
    }
    bool lent() const { return memory_ != nullptr; }

private:
    uint32_t* memory_ = nullptr;
};

constexpr uint32_t rgb(uint8_t r, uint8_t g, uint8_t b) {
    return (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}

}  // namespace qms::host
