// SPDX-License-Identifier: GPL-3.0-or-later
// Decoded-frame buffers for the drawing tests.
#pragma once
#include "movies/av_handles.h"

namespace qms::test {

// A frame of `format` and size with its buffers allocated (their bytes as
// they come); null without the memory.
inline movies::av::Frame blankFrame(AVPixelFormat format, int w, int h) {
    movies::av::Frame f = movies::av::makeFrame();
    if (!f) return f;
    f->format = format;
    f->width = w;
    f->height = h;
    if (av_frame_get_buffer(f.get(), 0) < 0) return nullptr;
    return f;
}

}  // namespace qms::test
