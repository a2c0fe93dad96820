// SPDX-License-Identifier: GPL-3.0-or-later
#include "movies/shrink.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace qms::movies {

namespace {

// Weights of the rows filtered together sum to this: a weighted sum of two
// bytes side by side then fits a 16-bit lane.
constexpr int kOne = 128;
// Rows shrunk at most this many times (so at most four rows to an output row).
constexpr int kMaxShrink = 3;
constexpr int kMaxTaps = kMaxShrink + 1;

using U8x8 = uint8_t __attribute__((vector_size(8)));
using U16x8 = uint16_t __attribute__((vector_size(16)));

// The source rows an output row is made of, and their weights.
struct Taps {
    int first = 0;
    int count = 0;
    int weight[kMaxTaps] = {};
};

// Output row `j` of `to` rows made from `from` rows (from <= kMaxShrink * to).
// Shrinking: each source row weighs by how much of it the output row covers
// (in whole numbers: a source row spans `to` units, an output row `from`).
// Growing: the two source rows nearest the output row's centre, linearly.
Taps rowTaps(int j, int from, int to) {
    Taps t;
    if (from >= to) {
        const int64_t begin = int64_t(j) * from, end = begin + from;
        t.first = int(begin / to);
        t.count = int((end - 1) / to) - t.first + 1;
        int sum = 0, biggest = 0;
        for (int i = 0; i < t.count; ++i) {
            const int64_t lo = std::max<int64_t>(int64_t(t.first + i) * to, begin);
            const int64_t hi = std::min<int64_t>(int64_t(t.first + i + 1) * to, end);
            t.weight[i] = int(((hi - lo) * kOne + from / 2) / from);
            sum += t.weight[i];
            if (t.weight[i] > t.weight[biggest]) biggest = i;
        }
        t.weight[biggest] += kOne - sum;  // the rounding, where it weighs least
        return t;
    }
    // The centre of output row j, in source rows, is ((2j + 1) * from - to) / (2 * to).
    const int64_t centre = int64_t(2 * j + 1) * from - to;
    t.count = 1;
    t.weight[0] = kOne;
    if (centre <= 0) return t;
    t.first = int(centre / (2 * int64_t(to)));
    if (t.first >= from - 1) {
        t.first = from - 1;
        return t;
    }
    const int part = int(((centre % (2 * int64_t(to))) * kOne + to) / (2 * int64_t(to)));
    if (part == 0) return t;
    if (part == kOne) {
        ++t.first;
        return t;
    }
    t.count = 2;
    t.weight[0] = kOne - part;
    t.weight[1] = part;
    return t;
}

// One output row: out[x] is the mean of the `K` pixels across from K * x of
// the `N` rows, weighted by row, rounded; `width` outputs. Eight (K = 2) or
// sixteen (K = 1) outputs at a time, with two pixels to a 16-bit lane.
template <int K, int N>
void filterRow(const uint8_t* const rows[], const int weight[], uint8_t* out, int width) {
    static_assert(K == 1 || K == 2);
    const U16x8 low = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    constexpr int shift = K == 2 ? 8 : 7, step = K == 2 ? 8 : 16;
    constexpr uint16_t half = 1u << (shift - 1);
    uint16_t w[N];
    for (int i = 0; i < N; ++i) w[i] = uint16_t(weight[i]);
    int x = 0;
    for (; x + step <= width; x += step) {
        U16x8 even = {half, half, half, half, half, half, half, half}, odd = even;
        for (int i = 0; i < N; ++i) {
            U16x8 v;
            std::memcpy(&v, rows[i] + K * x, sizeof v);
            if constexpr (K == 2) {
                even += ((v & low) + (v >> 8)) * w[i];
            } else {
                even += (v & low) * w[i];
                odd += (v >> 8) * w[i];
            }
        }
        if constexpr (K == 2) {
            U8x8 o = __builtin_convertvector(even >> shift, U8x8);
            std::memcpy(out + x, &o, sizeof o);
        } else {
            U16x8 o = (even >> shift) | ((odd >> shift) << 8);
            std::memcpy(out + x, &o, sizeof o);
        }
    }
    for (; x < width; ++x) {
        int sum = half;
        for (int i = 0; i < N; ++i)
            for (int k = 0; k < K; ++k) sum += rows[i][K * x + k] * w[i];
        out[x] = uint8_t(sum >> shift);
    }
}

template <int K>
void filterRow(const uint8_t* const rows[], const Taps& t, uint8_t* out, int width) {
    switch (t.count) {
        case 1: return filterRow<K, 1>(rows, t.weight, out, width);
        case 2: return filterRow<K, 2>(rows, t.weight, out, width);
        case 3: return filterRow<K, 3>(rows, t.weight, out, width);
        default: return filterRow<K, 4>(rows, t.weight, out, width);
    }
}

// 8-bit planar YUV with its three components on planes 0, 1 and 2.
const AVPixFmtDescriptor* planarYuv8(int format) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(AVPixelFormat(format));
    if (!d || !(d->flags & AV_PIX_FMT_FLAG_PLANAR) || d->nb_components < 3 ||
        (d->flags &
         (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_HWACCEL)))
        return nullptr;
    for (int c = 0; c < 3; ++c)
        if (d->comp[c].plane != c || d->comp[c].depth != 8 || d->comp[c].step != 1 || d->comp[c].shift != 0)
            return nullptr;
    return d;
}

struct Plane {
    const uint8_t* data;
    int stride, width, height;
};

Plane planeOf(const AVFrame& f, const AVPixFmtDescriptor* d, int p) {
    const bool chroma = p != 0;
    return Plane{f.data[p], f.linesize[p], chroma ? AV_CEIL_RSHIFT(f.width, d->log2_chroma_w) : f.width,
                 chroma ? AV_CEIL_RSHIFT(f.height, d->log2_chroma_h) : f.height};
}

bool shrinkable(const Plane& from, const Plane& to) {
    return from.data && to.data && from.width > 0 && from.height > 0 && to.width > 0 && to.height > 0 &&
           (from.width == to.width || from.width == 2 * to.width) && from.height <= kMaxShrink * to.height;
}

}  // namespace

bool shrinkYuv(const AVFrame& src, AVFrame& dst) {
    const AVPixFmtDescriptor* ds = planarYuv8(src.format);
    const AVPixFmtDescriptor* dd = planarYuv8(dst.format);
    if (!ds || !dd || dd->nb_components != 3) return false;
    Plane from[3], to[3];
    for (int p = 0; p < 3; ++p) {
        from[p] = planeOf(src, ds, p);
        to[p] = planeOf(dst, dd, p);
        if (!shrinkable(from[p], to[p])) return false;
    }
    for (int p = 0; p < 3; ++p) {
        const Plane& f = from[p];
        const bool halve = f.width != to[p].width;
        // The picture comes from the decoding thread, long out of the cache:
        // the rows of two output rows on are fetched meanwhile (about a
        // third less time at 1280x720). Each output row's taps are worked
        // out once, when they are fetched, and kept until the row is made.
        constexpr int kAhead = 2;
        const int height = to[p].height;
        Taps taps[kAhead + 1];
        for (int j = 0; j < kAhead && j < height; ++j) taps[j] = rowTaps(j, f.height, height);
        for (int j = 0; j < height; ++j) {
            if (j + kAhead < height) {
                Taps& ahead = taps[(j + kAhead) % (kAhead + 1)];
                ahead = rowTaps(j + kAhead, f.height, height);
                for (int i = 0; i < ahead.count; ++i) {
                    const uint8_t* r = f.data + ptrdiff_t(ahead.first + i) * f.stride;
                    for (int b = 0; b < f.width; b += 64) __builtin_prefetch(r + b);
                }
            }
            const Taps& t = taps[j % (kAhead + 1)];
            const uint8_t* rows[kMaxTaps];
            for (int i = 0; i < t.count; ++i) rows[i] = f.data + ptrdiff_t(t.first + i) * f.stride;
            uint8_t* out = dst.data[p] + ptrdiff_t(j) * dst.linesize[p];
            if (halve)
                filterRow<2>(rows, t, out, to[p].width);
            else
                filterRow<1>(rows, t, out, to[p].width);
        }
    }
    return true;
}

}  // namespace qms::movies
