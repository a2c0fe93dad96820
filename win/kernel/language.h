// SPDX-License-Identifier: GPL-3.0-or-later
// The language of the interface texts: the program's resources and the
// layer's own texts (the system menu, the help window) come in one set per
// language, chosen once at start from the user's locale.
#pragma once
#include <cstddef>
#include <optional>
#include <string_view>

namespace qms::win::kernel {

// Japanese is the original; English serves every other language.
enum class Language { Japanese, English };

// The locale variables as the environment holds them (nullptr: not set).
struct LocaleVariables {
    const char* language = nullptr;    // LANGUAGE: a priority list, "en_GB:en"
    const char* lcAll = nullptr;       // LC_ALL
    const char* lcMessages = nullptr;  // LC_MESSAGES
    const char* lang = nullptr;        // LANG
};

// The language the locale asks for, read as gettext reads it: the locale of
// messages is the first of LC_ALL, LC_MESSAGES and LANG that is set and not
// empty. When it is the C locale (C, POSIX, C.<codeset>) or none is set,
// Japanese, and LANGUAGE is not looked at. Otherwise LANGUAGE, where it
// names a language: its first entry that names Japanese ("ja", "ja_JP") or
// English decides, and a list of other languages only is English. Without
// it the locale itself: Japanese for a Japanese one ("ja_JP.UTF-8"),
// English for any other.
Language languageOfLocale(const LocaleVariables& locale);

// "ja" or "en" (the form QMS_LANG takes); nullopt for anything else.
std::optional<Language> languageNamed(std::string_view name);

// The interface language of the current context: Japanese until set.
void setLanguage(Language language);
Language language();

// One of a set of values held per language, in the order of Language.
template <class T>
const T& inLanguage(const T (&perLanguage)[2]) {
    return perLanguage[static_cast<size_t>(language())];
}

}  // namespace qms::win::kernel
