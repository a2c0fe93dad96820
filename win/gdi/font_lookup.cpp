// SPDX-License-Identifier: GPL-3.0-or-later
#include "win/gdi/font_lookup.h"

#include <fontconfig/fontconfig.h>

#include <memory>

namespace qms::win::gdi {

namespace {

// Frees a pattern on every way out of the query loop, including the continue statements.
struct PatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;

// One font can carry several family names, for instance in different languages, so they are tried
// in turn until fontconfig has no more.
bool hasFamily(FcPattern* p, const char* family) {
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(p, FC_FAMILY, i, &name) == FcResultMatch; ++i)
        if (FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8*>(family)) == 0) return true;
    return false;
}

bool coversJapanese(FcPattern* p) {
    FcLangSet* langs = nullptr;
    return FcPatternGetLangSet(p, FC_LANG, 0, &langs) == FcResultMatch &&
           FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("ja")) == FcLangEqual;
}

}  // namespace

// fontconfig always answers with some font, so each answer is checked for
// what was asked.
Expected<std::string, std::string> findJapaneseFont() {
    if (!FcInit()) return Unexpected(std::string("cannot find a font: fontconfig does not start"));
    struct Query {
        const char* pattern;
        const char* family;  // required family, or null
    };
    static constexpr Query queries[] = {
        {"IPAGothic:lang=ja", "IPAGothic"},
        {":lang=ja:spacing=mono", nullptr},
        {":lang=ja", nullptr},
    };
    for (const Query& q : queries) {
        PatternPtr pattern(FcNameParse(reinterpret_cast<const FcChar8*>(q.pattern)));
        if (!pattern) continue;
        FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
        FcDefaultSubstitute(pattern.get());
        FcResult result = FcResultNoMatch;
        PatternPtr match(FcFontMatch(nullptr, pattern.get(), &result));
        if (!match) continue;
        FcChar8* file = nullptr;
        if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch) continue;
        if (q.family && !hasFamily(match.get(), q.family)) continue;
        if (!coversJapanese(match.get())) continue;
        return std::string(reinterpret_cast<const char*>(file));
    }
    return Unexpected(
        std::string("no Japanese font found: fontconfig offers neither IPAGothic nor any font for "
                    "\":lang=ja\" (install fonts-ipafont-gothic)"));
}

}  // namespace qms::win::gdi
