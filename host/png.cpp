// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/png.h"

#include <png.h>

#include <cstdio>
#include <vector>

namespace qms::host {

Expected<void, std::string> writePng(const Framebuffer& fb, const std::string& path,
                                     std::span<const uint8_t> opaque) {
    if (fb.width <= 0 || fb.height <= 0 || (!fb.lent() && fb.pixels.size() != fb.size()))
        return Unexpected("cannot write " + path + ": the framebuffer is empty");
    const bool alpha = !opaque.empty();
    if (alpha && opaque.size() != fb.size())
        return Unexpected("cannot write " + path + ": the transparency does not cover the picture");
    const int channels = alpha ? 4 : 3;
    std::vector<uint8_t> rgb(fb.size() * size_t(channels));
    uint8_t* p = rgb.data();
    for (size_t i = 0; i < fb.size(); ++i) {
        uint32_t px = fb.data()[i];
        *p++ = uint8_t(px >> 16);
        *p++ = uint8_t(px >> 8);
        *p++ = uint8_t(px);
        if (alpha) *p++ = opaque[i] ? 0xFF : 0;
    }

    // The simplified API reports errors in `image.message` without longjmp
    // crossing our frames, and writes no tIME chunk.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(fb.width);
    image.height = png_uint_32(fb.height);
    image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), fb.width * channels, nullptr)) {
        std::string why = "cannot write " + path + ": " + image.message;
        png_image_free(&image);
        std::remove(path.c_str());
        return Unexpected(std::move(why));
    }
    return {};
}

std::optional<Framebuffer> readPng(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    Framebuffer fb(int(image.width), int(image.height));
    const uint8_t* p = rgb.data();
    for (uint32_t& px : fb.pixels) {
        px = host::rgb(p[0], p[1], p[2]);
        p += 3;
    }
    return fb;
}

}  // namespace qms::host
