// SPDX-License-Identifier: GPL-3.0-or-later
// Snapshots of the screen as PNG files: 8-bit RGB, no time or text chunks,
// so the same pixels always give the same bytes.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "host/expected.h"
#include "host/framebuffer.h"

namespace qms::host {

// Writes `fb` to `path`; a failure says why and leaves no partial file
// behind. With `opaque` (one byte a pixel, 0 where transparent) the PNG has
// an alpha channel.
Expected<void, std::string> writePng(const Framebuffer& fb, const std::string& path,
                                     std::span<const uint8_t> opaque = {});

// Any PNG's pixels (alpha dropped, palettes and grey expanded), or nullopt
// when the file is missing or no PNG.
std::optional<Framebuffer> readPng(const std::string& path);

}  // namespace qms::host
