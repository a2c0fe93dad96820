// SPDX-License-Identifier: GPL-3.0-or-later
// Snapshots of the screen as PNG files: 8-bit RGB, no time or text chunks,
// so the same pixels always give the same bytes.
#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "host/framebuffer.h"

namespace qms::host {

// Writes `fb` to `path`. On failure returns false, puts a readable reason in
// `*error` (when given) and leaves no partial file behind. With `opaque`
// (one byte a pixel, 0 where transparent) the PNG has an alpha channel.
bool writePng(const Framebuffer& fb, const std::string& path, std::string* error,
              std::span<const uint8_t> opaque = {});

// Reads any PNG into `out` (alpha dropped, palettes and grey expanded).
bool readPng(const std::string& path, Framebuffer& out);

}  // namespace qms::host
