// SPDX-License-Identifier: GPL-3.0-or-later
// The configure mode's windows on high-density screens: the whole-number
// scale they are shown at, chosen from what the desktop says, and the
// repeating of pixels that shows them at it (each pixel a square of
// scale x scale, so the look stays as crisp as at scale 1).
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace qms::host {

// The largest scale the program asks for, or the desktop is taken at.
constexpr int kMaxScale = 8;

struct ScaleSources {
    std::optional<int> asked;        // QMS_SCALE: taken as it is
    std::string gdkScale;            // GDK_SCALE as set ("" when unset)
    std::optional<int> outputScale;  // the output's own scale, where the display tells it
    std::string resources;           // the X resources (RESOURCE_MANAGER), for Xft.dpi
    int screenWidth = 0;             // the monitor the windows show on, in its pixels
    int screenHeight = 0;
};

struct ScaleChoice {
    int scale = 1;
    std::string from;  // what decided, in words for the trace
};

// QMS_SCALE, else GDK_SCALE (a whole number 1 and up; anything else is
// passed over, as the toolkit that reads it does), else the output's scale,
// else Xft.dpi taken to the nearest multiple of 96 (144 and up: 2, 240 and
// up: 3, ...), else 1. A scale the desktop chose is cut down until the
// screen it leaves is 640x480 at least, the smallest the program was made
// for; the one asked for is not.
ScaleChoice chooseScale(const ScaleSources& sources);

// The value of Xft.dpi in X resources text ("name:\tvalue" lines); nullopt
// when it is missing or no positive number.
std::optional<double> xftDpi(const std::string& resources);

// QMS_SCALE's value: a whole number 1 to kMaxScale in decimal; nullopt for
// anything else.
std::optional<int> parseScale(const std::string& text);

// Copies a width x height block of pixels from `src` to `dst`, each pixel
// repeated into a scale x scale square (pitches in pixels).
void repeatPixels(const uint32_t* src, int srcPitch, int width, int height, int scale, uint32_t* dst, int dstPitch);

// Rounds towards minus infinity: a point left of the window stays left of it.
constexpr int floorDiv(int a, int b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

}  // namespace qms::host
