// SPDX-License-Identifier: GPL-3.0-or-later
// The interface language: from the locale variables, and held per context.
#include "win/kernel/language.h"

#include <string>

#include "win/context.h"

namespace qms::win::kernel {

namespace {

struct LanguageState {
    Language language = Language::Japanese;
};

// The language code of a locale name: "ja" of "ja_JP.UTF-8@cjk".
std::string_view languageCode(std::string_view locale) { return locale.substr(0, locale.find_first_of("_.@")); }

bool isCLocale(std::string_view locale) { return locale == "POSIX" || languageCode(locale) == "C"; }

}  // namespace

Language languageOfLocale(const LocaleVariables& locale) {
    std::string_view messages;
    for (const char* v : {locale.lcAll, locale.lcMessages, locale.lang}) {
        if (v && *v) {
            messages = v;
            break;
        }
    }
    if (messages.empty() || isCLocale(messages)) return Language::Japanese;
    // LANGUAGE lists languages by preference; there is a set for Japanese
    // and one for English, and English serves every other language.
    std::string_view list = locale.language ? locale.language : "";
    bool another = false;
    while (!list.empty()) {
        size_t colon = list.find(':');
        std::string_view entry = languageCode(list.substr(0, colon));
        list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
        if (auto named = languageNamed(entry)) return *named;
        another = another || !entry.empty();
    }
    if (another) return Language::English;
    return languageCode(messages) == "ja" ? Language::Japanese : Language::English;
}

std::optional<Language> languageNamed(std::string_view name) {
    if (name == "ja") return Language::Japanese;
    if (name == "en") return Language::English;
    return std::nullopt;
}

void setLanguage(Language language) { ctx().state<LanguageState>().language = language; }

Language language() { return ctx().state<LanguageState>().language; }

}  // namespace qms::win::kernel
