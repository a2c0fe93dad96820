#include "movies/tonemap.h"

#include <algorithm>
#include <cmath>

namespace qms::movies {

namespace {

constexpr int kSteps = 4095;        // entries of the signal tables, less one
constexpr int kCurveSteps = 8191;   // entries of the curve, less one
constexpr float kDesaturateAbove = 2;  // luminance (200 cd/m2) above which colours fade towards white
constexpr float kSignedRoot = 2;       // signedSignal_ spans light of -4 to 4: square roots to 2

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

// `table` at `x` (in entries), linearly between entries.
inline float lookup(const std::vector<float>& table, float x, int last) {
    x = std::clamp(x, 0.0f, float(last));
    const int i = std::min(int(x), last - 1);
    const float t = x - float(i);
    return table[i] + (table[i + 1] - table[i]) * t;
}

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
    signedSignal_.resize(kSteps + 1);
    for (int i = 0; i <= kSteps; ++i)
        signedSignal_[i] = float(screenSignal(std::pow(double(i) / kSteps * kSignedRoot, 2)));
    encode_.resize(kSteps + 1);
    for (int i = 0; i <= kSteps; ++i)
        encode_[i] = uint8_t(std::lround(screenSignal(std::pow(double(i) / kSteps, 2)) * 255));
    made_ = c;
    ready_ = true;
}

uint32_t ToneMap::throughVideoSignal(float r, float g, float b) const {
    // The screen's curve keeps the sign of a negative component.
    auto signal = [&](float l) {
        const float root = std::sqrt(std::min(std::fabs(l), kSignedRoot * kSignedRoot));
        return std::copysign(signedSignal_[int(root * (kSteps / kSignedRoot) + 0.5f)], l);
    };
    const float sr = signal(r), sg = signal(g), sb = signal(b);
    // BT.709 limited-range codes of 8 bits, which hold a little below black
    // and above white, and back.
    const float y = 0.2126f * sr + 0.7152f * sg + 0.0722f * sb;
    const float code[3] = {std::clamp(std::nearbyint(16 + 219 * y), 0.0f, 255.0f),
                           std::clamp(std::nearbyint(128 + 224 * (sb - y) / 1.8556f), 0.0f, 255.0f),
                           std::clamp(std::nearbyint(128 + 224 * (sr - y) / 1.5748f), 0.0f, 255.0f)};
    const float yy = (code[0] - 16) / 219, cb = (code[1] - 128) / 224, cr = (code[2] - 128) / 224;
    const float outR = yy + 1.5748f * cr, outB = yy + 1.8556f * cb;
    const float outG = (yy - 0.2126f * outR - 0.0722f * outB) / 0.7152f;
    auto byte = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    return (byte(outR) << 16) | (byte(outG) << 8) | byte(outB);
}

void ToneMap::convert(const AVFrame& yuv, const Colour& c, uint32_t* out, ptrdiff_t stride, int width, int height) {
    prepare(c);
    const LumaWeights w = lumaWeights(c.matrix);
    const float kr = w.red, kb = w.blue, kg = 1 - kr - kb;
    const float vr = 2 * (1 - kr), ub = 2 * (1 - kb), ug = 2 * kb * (1 - kb) / kg, vg = 2 * kr * (1 - kr) / kg;
    // 16-bit numbers to 0-1 (luma) and -0.5-0.5 (chroma).
    const float y0 = c.fullRange ? 0.0f : 16 * 256.0f;
    const float ys = c.fullRange ? 1 / 65535.0f : 1 / (219 * 256.0f);
    const float cs = c.fullRange ? 1 / 65535.0f : 1 / (224 * 256.0f);
    // BT.2020's primaries to BT.709's, in light.
    const float m[9] = {1.6605f, -0.5876f, -0.0728f, -0.1246f, 1.1329f, -0.0083f, -0.0182f, -0.1006f, 1.1187f};
    const float toCurve = 1 / curveStep_;
    // encode_ is indexed by the light's square root, which spreads the
    // steep dark end of the curve over many entries.
    auto signal = [&](float l) { return encode_[int(std::sqrt(std::clamp(l, 0.0f, 1.0f)) * kSteps + 0.5f)]; };
    for (int row = 0; row < height; ++row) {
        const auto* ys16 = reinterpret_cast<const uint16_t*>(yuv.data[0] + ptrdiff_t(row) * yuv.linesize[0]);
        const auto* us16 = reinterpret_cast<const uint16_t*>(yuv.data[1] + ptrdiff_t(row) * yuv.linesize[1]);
        const auto* vs16 = reinterpret_cast<const uint16_t*>(yuv.data[2] + ptrdiff_t(row) * yuv.linesize[2]);
        uint32_t* d = out + ptrdiff_t(row) * stride;
        for (int x = 0; x < width; ++x) {
            const float y = (float(ys16[x]) - y0) * ys, u = (float(us16[x]) - 32768) * cs,
                        v = (float(vs16[x]) - 32768) * cs;
            float r = lookup(light_, (y + vr * v) * kSteps, kSteps);
            float g = lookup(light_, (y - ug * u - vg * v) * kSteps, kSteps);
            float b = lookup(light_, (y + ub * u) * kSteps, kSteps);
            if (c.wideGamut) {
                const float r2 = m[0] * r + m[1] * g + m[2] * b, g2 = m[3] * r + m[4] * g + m[5] * b,
                            b2 = m[6] * r + m[7] * g + m[8] * b;
                r = r2;
                g = g2;
                b = b2;
            }
            const float luma = kr * r + kg * g + kb * b;
            if (luma > kDesaturateAbove) {
                const float t = (luma - kDesaturateAbove) / luma;
                r += (luma - r) * t;
                g += (luma - g) * t;
                b += (luma - b) * t;
            }
            const float f = lookup(curve_, std::max({r, g, b}) * toCurve, kCurveSteps);
            r *= f;
            g *= f;
            b *= f;
            if (r >= 0 && g >= 0 && b >= 0 && r <= 1 && g <= 1 && b <= 1)
                d[x] = (uint32_t(signal(r)) << 16) | (uint32_t(signal(g)) << 8) | signal(b);
            else
                d[x] = throughVideoSignal(r, g, b);
        }
    }
}

}  // namespace qms::movies
