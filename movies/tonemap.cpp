// SPDX-License-Identifier: GPL-3.0-or-later
#include "movies/tonemap.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace qms::movies {

namespace {

constexpr int kSteps = 16383;          // entries of the light table, less one: fine enough to take the nearest
constexpr int kCurveSteps = 8191;      // entries of the curve, less one
constexpr float kDesaturateAbove = 2;  // luminance (200 cd/m2) above which colours fade towards white

// The screen's curve is a table indexed by the light's float bits: its
// exponent and top 10 bits of mantissa, so entries are spaced evenly in
// ratio (0.1 %) from 2^-20 (black, to the screen) up to 4.
constexpr int kMantissaBits = 10;
constexpr int kShift = 23 - kMantissaBits;
constexpr uint32_t kDarkest = (127u - 20) << 23;     // the float bits of 2^-20
constexpr int kSignalEntries = 22 << kMantissaBits;  // 2^-20 to 2^2

using F4 = float __attribute__((vector_size(16)));
using I4 = int32_t __attribute__((vector_size(16)));
using U16x4 = uint16_t __attribute__((vector_size(8)));

// SMPTE ST 2084: a signal to light, 1 = 100 cd/m2.
double pqLight(double e) {
    const double m1 = 2610.0 / 16384, m2 = 2523.0 / 4096 * 128;
    const double c1 = 3424.0 / 4096, c2 = 2413.0 / 4096 * 32, c3 = 2392.0 / 4096 * 32;
    const double p = std::pow(e, 1 / m2);
    return 100 * std::pow(std::max(p - c1, 0.0) / (c2 - c3 * p), 1 / m1);
}

// ARIB STD-B67: a signal to the scene's light, 0-1.
double hlgSceneLight(double e) {
    const double a = 0.17883277, b = 0.28466892, c = 0.55991073;
    return e <= 0.5 ? e * e / 3 : (std::exp((e - c) / a) + b) / 12;
}

// The filmic curve (as games and film use it): a toe, a straight middle
// and a shoulder that approaches white slowly.
double filmic(double x) {
    const double a = 0.15, b = 0.50, c = 0.10, d = 0.20, e = 0.02, f = 0.30;
    return (x * (x * a + b * c) + d * e) / (x * (x * a + b) + d * f) - e / f;
}

// The SDR screen's curve (BT.1886, gamma 2.4) inverted: light 0-1 to the signal.
double screenSignal(double l) { return std::pow(l, 1 / 2.4); }

F4 splat(float v) { return F4{v, v, v, v}; }
F4 vmin(F4 a, F4 b) { return a < b ? a : b; }
F4 vmax(F4 a, F4 b) { return a > b ? a : b; }
F4 clamp(F4 v, float lo, float hi) { return vmin(vmax(v, splat(lo)), splat(hi)); }
[[gnu::always_inline]] inline F4 gather(const float* t, I4 i) { return F4{t[i[0]], t[i[1]], t[i[2]], t[i[3]]}; }

// `table` (last + 1 entries) at the entry nearest `x`.
[[gnu::always_inline]] inline F4 nearest(const float* table, F4 x, int last) {
    return gather(table, __builtin_convertvector(clamp(x, 0, float(last)) + 0.5f, I4));
}

// `table` (last + 1 entries) at `x` entries, linearly between entries.
[[gnu::always_inline]] inline F4 lookup(const float* table, F4 x, int last) {
    x = clamp(x, 0, float(last) - 0.001f);
    const I4 i = __builtin_convertvector(x, I4);
    const F4 t = x - __builtin_convertvector(i, F4);
    const F4 lo = gather(table, i), hi = gather(table, i + 1);
    return lo + (hi - lo) * t;
}

// The screen's signal of light `l` of either sign, as a signal of that sign.
[[gnu::always_inline]] inline F4 signalOf(const float* table, F4 l) {
    const I4 negative = l < 0;
    const F4 magnitude = negative ? -l : l;
    I4 bits;
    std::memcpy(&bits, &magnitude, sizeof bits);
    I4 i = (bits - I4{} - int32_t(kDarkest)) >> kShift;
    i = i < 0 ? I4{} : i;
    i = i > kSignalEntries - 1 ? I4{} + (kSignalEntries - 1) : i;
    const F4 s = gather(table, i);
    return negative ? -s : s;
}

// 8-bit codes, rounded once clamped to 0-255 (never negative, where
// truncation would not round).
F4 code(F4 v) { return __builtin_convertvector(__builtin_convertvector(clamp(v, 0, 255) + 0.5f, I4), F4); }

I4 toByte(F4 v) { return __builtin_convertvector(clamp(v, 0, 1) * 255 + 0.5f, I4); }

}  // namespace

void ToneMap::prepare(const Colour& c) {
    if (ready_ && made_ == c) return;
    // Light on a 1000 cd/m2 display: PQ says it outright; HLG's scene light
    // is raised to the system gamma (1.2 for that display), component by
    // component as the common filters do.
    light_.resize(kSteps + 1);
    for (int i = 0; i <= kSteps; ++i) {
        const double e = double(i) / kSteps;
        light_[i] = float(c.transfer == Transfer::Pq ? pqLight(e) : 10 * std::pow(hlgSceneLight(e), 1.2));
    }
    // The curve, as the factor that takes the brightest component's light
    // to its place on the screen: the movie's peak reaches white.
    const double top = (c.transfer == Transfer::Pq ? 100.0 : 10.0) * 1.7;  // gamut conversion overshoots
    curveStep_ = float(top / kCurveSteps);
    curve_.resize(kCurveSteps + 1);
    const double white = filmic(std::max<double>(c.peak, 0.01));
    for (int i = 0; i <= kCurveSteps; ++i) {
        const double x = std::max(double(i) * curveStep_, 1e-6);
        curve_[i] = float(filmic(x) / white / x);
    }
    signal_.resize(kSignalEntries);
    for (int i = 0; i < kSignalEntries; ++i) {
        // The middle of the entry's span of floats.
        const uint32_t bits = kDarkest + (uint32_t(i) << kShift) + (1u << (kShift - 1));
        signal_[i] = i == 0 ? 0.0f : float(screenSignal(std::bit_cast<float>(bits)));
    }
    made_ = c;
    ready_ = true;
}

void ToneMap::convert(const AVFrame& yuv, const Colour& c, uint32_t* out, ptrdiff_t stride, int width, int height) {
    prepare(c);
    const LumaWeights w = lumaWeights(c.matrix);
    const float kr = w.red, kb = w.blue, kg = 1 - kr - kb;
    const float vr = 2 * (1 - kr), ub = 2 * (1 - kb), ug = 2 * kb * (1 - kb) / kg, vg = 2 * kr * (1 - kr) / kg;
    // 16-bit numbers to 0-1 (luma) and -0.5-0.5 (chroma), in table entries.
    const float y0 = c.fullRange ? 0.0f : 16 * 256.0f;
    const float ys = (c.fullRange ? 1 / 65535.0f : 1 / (219 * 256.0f)) * kSteps;
    const float cs = (c.fullRange ? 1 / 65535.0f : 1 / (224 * 256.0f)) * kSteps;
    // BT.2020's primaries to BT.709's, in light; none for BT.709's own.
    const float m[9] = {1.6605f, -0.5876f, -0.0728f, -0.1246f, 1.1329f, -0.0083f, -0.0182f, -0.1006f, 1.1187f};
    const float id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const float* p = c.wideGamut ? m : id;
    const float toCurve = 1 / curveStep_;
    const float* light = light_.data();
    const float* curve = curve_.data();
    const float* signal = signal_.data();

    // Four pixels: their light, the curve, and the screen's signal. The
    // signal goes to the screen as a video signal takes it, through BT.709
    // limited-range 8-bit YUV, whose codes hold a little below black and
    // above white: a colour outside BT.709's gamut (a component below
    // black) or light above the peak comes out as the common filters make
    // it, not clipped component by component into another hue.
    auto four = [&](U16x4 y16, U16x4 u16, U16x4 v16) {
        const F4 y = (__builtin_convertvector(y16, F4) - y0) * ys;
        const F4 u = (__builtin_convertvector(u16, F4) - 32768) * cs;
        const F4 v = (__builtin_convertvector(v16, F4) - 32768) * cs;
        const F4 r0 = nearest(light, y + vr * v, kSteps);
        const F4 g0 = nearest(light, y - ug * u - vg * v, kSteps);
        const F4 b0 = nearest(light, y + ub * u, kSteps);
        F4 r = p[0] * r0 + p[1] * g0 + p[2] * b0;
        F4 g = p[3] * r0 + p[4] * g0 + p[5] * b0;
        F4 b = p[6] * r0 + p[7] * g0 + p[8] * b0;
        const F4 luma = kr * r + kg * g + kb * b;
        const F4 fade = vmax(luma - kDesaturateAbove, splat(0)) / vmax(luma, splat(1e-6f));
        r += (luma - r) * fade;
        g += (luma - g) * fade;
        b += (luma - b) * fade;
        const F4 f = lookup(curve, vmax(vmax(r, g), b) * toCurve, kCurveSteps);
        const F4 sr = signalOf(signal, r * f), sg = signalOf(signal, g * f), sb = signalOf(signal, b * f);
        const F4 luma709 = 0.2126f * sr + 0.7152f * sg + 0.0722f * sb;
        const F4 yy = (code(16 + 219 * luma709) - 16) * (1 / 219.0f);
        const F4 cb = (code(128 + (224 / 1.8556f) * (sb - luma709)) - 128) * (1 / 224.0f);
        const F4 cr = (code(128 + (224 / 1.5748f) * (sr - luma709)) - 128) * (1 / 224.0f);
        const F4 outR = yy + 1.5748f * cr, outB = yy + 1.8556f * cb;
        const F4 outG = (yy - 0.2126f * outR - 0.0722f * outB) * (1 / 0.7152f);
        return (toByte(outR) << 16) | (toByte(outG) << 8) | toByte(outB);
    };
    for (int row = 0; row < height; ++row) {
        const auto* ys16 = reinterpret_cast<const uint16_t*>(yuv.data[0] + ptrdiff_t(row) * yuv.linesize[0]);
        const auto* us16 = reinterpret_cast<const uint16_t*>(yuv.data[1] + ptrdiff_t(row) * yuv.linesize[1]);
        const auto* vs16 = reinterpret_cast<const uint16_t*>(yuv.data[2] + ptrdiff_t(row) * yuv.linesize[2]);
        uint32_t* d = out + ptrdiff_t(row) * stride;
        int x = 0;
        for (; x + 4 <= width; x += 4) {
            U16x4 y4, u4, v4;
            std::memcpy(&y4, ys16 + x, sizeof y4);
            std::memcpy(&u4, us16 + x, sizeof u4);
            std::memcpy(&v4, vs16 + x, sizeof v4);
            const I4 px = four(y4, u4, v4);
            std::memcpy(d + x, &px, sizeof px);
        }
        if (x < width) {  // the last one to three, the rest of the lanes repeating the last
            U16x4 y4, u4, v4;
            for (int i = 0; i < 4; ++i) {
                const int at = std::min(x + i, width - 1);
                y4[i] = ys16[at];
                u4[i] = us16[at];
                v4[i] = vs16[at];
            }
            const I4 px = four(y4, u4, v4);
            for (int i = 0; x + i < width; ++i) d[x + i] = uint32_t(px[i]);
        }
    }
}

}  // namespace qms::movies
