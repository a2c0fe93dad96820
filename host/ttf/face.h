// SPDX-License-Identifier: GPL-3.0-or-later
// A TrueType face at one pixel size, rendered as one-bit glyphs: the
// rasteriser behind the Windows layer's fonts (SDL2_ttf underneath).
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/expected.h"

namespace qms::host {

class Face {
public:
    // The face of `file` at the largest size from `height` down to half of it
    // whose line height fits `height`; fails, saying why, when there is none.
    static Expected<std::unique_ptr<Face>, std::string> open(const std::string& file, int height);
    ~Face();
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;

    int lineHeight() const;
    int ascent() const;
    // The hinted advance of a character the face has; nullopt without it.
    std::optional<int> advance(uint32_t codePoint) const;

    // A character's ink: `width` x `height` pixels, 1 where inked; empty
    // (width 0) when the face has no such character.
    struct Bitmap {
        int width = 0;
        int height = 0;
        std::vector<uint8_t> ink;
    };
    Bitmap render(uint32_t codePoint) const;

private:
    struct Impl;
    explicit Face(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace qms::host
