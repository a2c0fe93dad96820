// SPDX-License-Identifier: GPL-3.0-or-later
// The interface language: what the locale variables ask for, read as gettext
// reads them, and the names QMS_LANG takes.
#include <gtest/gtest.h>

#include "support/test_host.h"
#include "win/kernel/language.h"

using qms::win::kernel::Language;
using qms::win::kernel::languageNamed;
using qms::win::kernel::languageOfLocale;
using qms::win::kernel::LocaleVariables;

namespace {

constexpr Language ja = Language::Japanese;
constexpr Language en = Language::English;

struct LocaleCase {
    const char* name;
    LocaleVariables locale;  // LANGUAGE, LC_ALL, LC_MESSAGES, LANG
    Language expected;
};

const LocaleCase kLocaleCases[] = {
    // The C locale, and none at all: the original's Japanese.
    {"nothing set", {}, ja},
    {"all set but empty", {"", "", "", ""}, ja},
    {"LANG=C", {nullptr, nullptr, nullptr, "C"}, ja},
    {"LANG=POSIX", {nullptr, nullptr, nullptr, "POSIX"}, ja},
    {"LANG=C.UTF-8", {nullptr, nullptr, nullptr, "C.UTF-8"}, ja},
    {"LANG=C.utf8", {nullptr, nullptr, nullptr, "C.utf8"}, ja},
    // LANG alone.
    {"LANG Japanese", {nullptr, nullptr, nullptr, "ja_JP.UTF-8"}, ja},
    {"LANG Japanese, EUC", {nullptr, nullptr, nullptr, "ja_JP.eucJP"}, ja},
    {"LANG bare ja", {nullptr, nullptr, nullptr, "ja"}, ja},
    {"LANG English", {nullptr, nullptr, nullptr, "en_US.UTF-8"}, en},
    {"LANG British English", {nullptr, nullptr, nullptr, "en_GB"}, en},
    {"LANG German", {nullptr, nullptr, nullptr, "de_DE.UTF-8"}, en},
    {"LANG with a modifier", {nullptr, nullptr, nullptr, "sr_RS@latin"}, en},
    {"a code that only starts like ja", {nullptr, nullptr, nullptr, "jam_JM"}, en},
    // LC_MESSAGES over LANG, LC_ALL over both; an empty one is not set.
    {"LC_MESSAGES over LANG", {nullptr, nullptr, "en_GB.UTF-8", "ja_JP.UTF-8"}, en},
    {"LC_MESSAGES Japanese", {nullptr, nullptr, "ja_JP.UTF-8", "en_US.UTF-8"}, ja},
    {"LC_MESSAGES C over LANG", {nullptr, nullptr, "C", "en_US.UTF-8"}, ja},
    {"LC_ALL over LC_MESSAGES", {nullptr, "ja_JP.UTF-8", "en_US.UTF-8", "en_US.UTF-8"}, ja},
    {"LC_ALL English", {nullptr, "en_US.UTF-8", "ja_JP.UTF-8", "ja_JP.UTF-8"}, en},
    {"LC_ALL C", {nullptr, "C", nullptr, "en_US.UTF-8"}, ja},
    {"LC_ALL empty: LC_MESSAGES", {nullptr, "", "en_US.UTF-8", "ja_JP.UTF-8"}, en},
    {"LC_MESSAGES empty: LANG", {nullptr, nullptr, "", "en_US.UTF-8"}, en},
    // LANGUAGE first, where the locale is not C.
    {"LANGUAGE English over a Japanese locale", {"en", nullptr, nullptr, "ja_JP.UTF-8"}, en},
    {"LANGUAGE Japanese over an English locale", {"ja", nullptr, nullptr, "en_US.UTF-8"}, ja},
    {"LANGUAGE over LC_ALL", {"ja_JP", "de_DE.UTF-8", nullptr, nullptr}, ja},
    {"LANGUAGE's first that is ja or en", {"fr:ja:en", nullptr, nullptr, "de_DE.UTF-8"}, ja},
    {"LANGUAGE English before Japanese", {"en_GB:en:ja", nullptr, nullptr, "ja_JP.UTF-8"}, en},
    {"LANGUAGE of other languages only", {"fr:de", nullptr, nullptr, "ja_JP.UTF-8"}, en},
    {"LANGUAGE with empty entries", {"::ja:", nullptr, nullptr, "en_US.UTF-8"}, ja},
    {"LANGUAGE empty: the locale", {"", nullptr, nullptr, "ja_JP.UTF-8"}, ja},
    {"LANGUAGE of colons only: the locale", {":", nullptr, nullptr, "en_US.UTF-8"}, en},
    {"LANGUAGE is not read in the C locale", {"en", nullptr, nullptr, "C.UTF-8"}, ja},
    {"LANGUAGE is not read without a locale", {"en_US:en", nullptr, nullptr, nullptr}, ja},
    {"LANGUAGE is not read under LC_ALL=POSIX", {"en", "POSIX", nullptr, "en_US.UTF-8"}, ja},
};

}  // namespace

TEST(Language, TheLocaleVariablesChooseAsGettextReadsThem) {
    for (const LocaleCase& c : kLocaleCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(languageOfLocale(c.locale), c.expected);
    }
}

TEST(Language, QmsLangNamesJaOrEnOnly) {
    EXPECT_EQ(languageNamed("ja"), ja);
    EXPECT_EQ(languageNamed("en"), en);
    for (const char* bad : {"", "EN", "english", "en_US", "fr", "ja "}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(languageNamed(bad).has_value());
    }
}

TEST(Language, AContextStartsInJapaneseAndKeepsWhatIsSet) {
    {
        qms::test::TestWorld w;
        EXPECT_EQ(qms::win::kernel::language(), ja);
        qms::win::kernel::setLanguage(en);
        EXPECT_EQ(qms::win::kernel::language(), en);
    }
    qms::test::TestWorld fresh;
    EXPECT_EQ(qms::win::kernel::language(), ja) << "a new context starts in Japanese";
}
