// SPDX-License-Identifier: GPL-3.0-or-later
#include "movies/colour.h"

#include <cmath>

extern "C" {
#include <libavutil/mastering_display_metadata.h>
#include <libavutil/pixdesc.h>
}

namespace qms::movies {

namespace {

// The matrices we convert with; any other tag counts as none.
AVColorSpace knownMatrix(AVColorSpace m) {
    switch (m) {
        case AVCOL_SPC_BT709:
        case AVCOL_SPC_FCC:
        case AVCOL_SPC_BT470BG:
        case AVCOL_SPC_SMPTE170M:
        case AVCOL_SPC_SMPTE240M:
        case AVCOL_SPC_BT2020_NCL: return m;
        case AVCOL_SPC_BT2020_CL: return AVCOL_SPC_BT2020_NCL;  // the nearest we have
        default: return AVCOL_SPC_UNSPECIFIED;
    }
}

bool jpegFormat(int format) {
    switch (format) {
        case AV_PIX_FMT_YUVJ420P:
        case AV_PIX_FMT_YUVJ422P:
        case AV_PIX_FMT_YUVJ444P:
        case AV_PIX_FMT_YUVJ440P:
        case AV_PIX_FMT_YUVJ411P: return true;
        default: return false;
    }
}

// The brightest light of an HDR picture, from its light-level or mastering
// display data; without them, 1000 cd/m2, the common mastering peak.
float peakOf(const AVFrame& f) {
    if (const AVFrameSideData* sd = av_frame_get_side_data(&f, AV_FRAME_DATA_CONTENT_LIGHT_LEVEL)) {
        const auto* light = reinterpret_cast<const AVContentLightMetadata*>(sd->data);
        if (light->MaxCLL > 0) return float(light->MaxCLL) / 100;
    }
    if (const AVFrameSideData* sd = av_frame_get_side_data(&f, AV_FRAME_DATA_MASTERING_DISPLAY_METADATA)) {
        const auto* display = reinterpret_cast<const AVMasteringDisplayMetadata*>(sd->data);
        if (display->has_luminance && display->max_luminance.num > 0)
            return float(av_q2d(display->max_luminance) / 100);
    }
    return 10;
}

}  // namespace

bool hasYuvColour(AVPixelFormat format) {
    if (format == AV_PIX_FMT_XYZ12LE || format == AV_PIX_FMT_XYZ12BE) return false;  // CIE XYZ, the scaler's own
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    return d && d->nb_components >= 3 &&
           !(d->flags &
             (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_HWACCEL));
}

Colour colourOf(const AVFrame& f, int width, int height) {
    Colour c;
    const bool jpeg = jpegFormat(f.format);
    c.matrix = knownMatrix(f.colorspace);
    if (c.matrix == AVCOL_SPC_UNSPECIFIED)
        c.matrix = !jpeg && (width > 1024 || height > 576) ? AVCOL_SPC_BT709 : AVCOL_SPC_SMPTE170M;
    c.fullRange = jpeg || f.color_range == AVCOL_RANGE_JPEG;
    c.transfer = f.color_trc == AVCOL_TRC_SMPTE2084      ? Transfer::Pq
                 : f.color_trc == AVCOL_TRC_ARIB_STD_B67 ? Transfer::Hlg
                                                         : Transfer::Sdr;
    if (c.transfer != Transfer::Sdr) {
        c.wideGamut = f.color_primaries != AVCOL_PRI_BT709;
        c.peak = peakOf(f);
    }
    return c;
}

LumaWeights lumaWeights(AVColorSpace matrix) {
    switch (matrix) {
        case AVCOL_SPC_BT709: return {0.2126f, 0.0722f};
        case AVCOL_SPC_FCC: return {0.30f, 0.11f};
        case AVCOL_SPC_SMPTE240M: return {0.212f, 0.087f};
        case AVCOL_SPC_BT2020_NCL:
        case AVCOL_SPC_BT2020_CL: return {0.2627f, 0.0593f};
        default: return {0.299f, 0.114f};
    }
}

YuvToRgb yuvToRgb(const Colour& c) {
    if (c.fullRange) {
        auto fixed = [](double v) { return int32_t(std::lround(v * 65536)); };
        // Full-range BT.601 is JPEG's: the factors as JFIF writes them.
        if (c.matrix == AVCOL_SPC_BT470BG || c.matrix == AVCOL_SPC_SMPTE170M)
            return YuvToRgb{0, 1 << 16, fixed(1.402), fixed(0.34414), fixed(0.71414), fixed(1.772)};
        // Others from the matrix's weights.
        const LumaWeights w = lumaWeights(c.matrix);
        const double kr = w.red, kb = w.blue, kg = 1 - kr - kb;
        return YuvToRgb{0,
                        1 << 16,
                        fixed(2 * (1 - kr)),
                        fixed(2 * kb * (1 - kb) / kg),
                        fixed(2 * kr * (1 - kr) / kg),
                        fixed(2 * (1 - kb))};
    }
    // The scaler's own table, whose numbers are for limited range.
    const int* t = sws_getCoefficients(c.matrix);
    return YuvToRgb{16, (1 << 16) * 255 / 219, t[0], t[2], t[3], t[1]};
}

}  // namespace qms::movies
