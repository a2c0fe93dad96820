// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/sdl/desktop_scale.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace qms::host {

namespace {

std::string trimmed(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// A whole number 1 to kMaxScale, digits alone.
std::optional<int> wholeScale(const std::string& text) {
    if (text.empty() || text.size() > 2) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    int n = std::atoi(text.c_str());
    if (n < 1 || n > kMaxScale) return std::nullopt;
    return n;
}

}  // namespace

std::optional<int> parseScale(const std::string& text) { return wholeScale(text); }

std::optional<double> xftDpi(const std::string& resources) {
    std::istringstream in(resources);
    std::string line;
    while (std::getline(in, line)) {
        size_t colon = line.find(':');
        if (colon == std::string::npos || trimmed(line.substr(0, colon)) != "Xft.dpi") continue;
        std::string value = trimmed(line.substr(colon + 1));
        char* end = nullptr;
        double dpi = std::strtod(value.c_str(), &end);
        if (value.empty() || *end || !std::isfinite(dpi) || dpi <= 0) return std::nullopt;
        return dpi;
    }
    return std::nullopt;
}

ScaleChoice chooseScale(const ScaleSources& s) {
    if (s.asked) return {*s.asked, "QMS_SCALE"};
    ScaleChoice c;
    if (auto gdk = wholeScale(trimmed(s.gdkScale))) {
        c = {*gdk, "GDK_SCALE"};
    } else if (s.outputScale && *s.outputScale >= 1) {
        c = {std::min(*s.outputScale, kMaxScale), "the output's scale"};
    } else if (auto dpi = xftDpi(s.resources)) {
        // 96 dots an inch is scale 1; halfway to the next multiple goes up.
        c = {std::clamp(int(std::floor(*dpi / 96.0 + 0.5)), 1, kMaxScale), "Xft.dpi"};
    } else {
        return {1, "the desktop's default"};
    }
    int fits = std::max(1, std::min(s.screenWidth / 640, s.screenHeight / 480));
    if (c.scale > fits) {
        c.from += " (" + std::to_string(c.scale) + " leaves less than 640x480)";
        c.scale = fits;
    }
    return c;
}

void repeatPixels(const uint32_t* src, int srcPitch, int width, int height, int scale, uint32_t* dst, int dstPitch) {
    if (scale == 1) {
        for (int y = 0; y < height; ++y)
            std::memcpy(dst + size_t(y) * size_t(dstPitch), src + size_t(y) * size_t(srcPitch),
                        size_t(width) * sizeof(uint32_t));
        return;
    }
    for (int y = 0; y < height; ++y) {
        const uint32_t* from = src + size_t(y) * size_t(srcPitch);
        uint32_t* first = dst + size_t(y) * size_t(scale) * size_t(dstPitch);
        for (int x = 0; x < width; ++x) std::fill_n(first + size_t(x) * size_t(scale), scale, from[x]);
        for (int r = 1; r < scale; ++r)
            std::memcpy(first + size_t(r) * size_t(dstPitch), first,
                        size_t(width) * size_t(scale) * sizeof(uint32_t));
    }
}

}  // namespace qms::host
