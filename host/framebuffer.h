// The screen's pixels: one 32-bit XRGB word per pixel, row after row.
// win/gdi draws into it, movies/ copies frames into it, hosts show or snap it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qms::host {

struct Framebuffer {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // width * height, 0x00RRGGBB

    Framebuffer() = default;
    Framebuffer(int w, int h) : width(w), height(h), pixels(size_t(w) * size_t(h), 0) {}

    uint32_t* row(int y) { return pixels.data() + size_t(y) * size_t(width); }
    const uint32_t* row(int y) const { return pixels.data() + size_t(y) * size_t(width); }
    uint32_t at(int x, int y) const { return row(y)[x]; }
};

constexpr uint32_t rgb(uint8_t r, uint8_t g, uint8_t b) {
    return (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}

}  // namespace qms::host
