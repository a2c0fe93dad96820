// Snapshots of the screen as PNG files: 8-bit RGB, no time or text chunks,
// so the same pixels always give the same bytes.
#pragma once
#include <string>

#include "host/framebuffer.h"

namespace qms::host {

// Writes `fb` to `path`. On failure returns false, puts a readable reason in
// `*error` (when given) and leaves no partial file behind.
bool writePng(const Framebuffer& fb, const std::string& path, std::string* error);

// Reads any PNG into `out` (alpha dropped, palettes and grey expanded).
bool readPng(const std::string& path, Framebuffer& out);

}  // namespace qms::host
