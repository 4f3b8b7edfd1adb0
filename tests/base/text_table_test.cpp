/*
 * Tests the English and French text tables built from the text_table_data groups. It covers key
 * counts, lookups with their fallbacks, and %d filling in counted texts. It also checks how the
 * language is chosen from a setting or from locale variables, and that the hand-written French
 * keeps each key's format markers, shortcuts and mnemonic. SetUp rebuilds the tables and selects
 * English, and TearDown selects English again so a French test does not leak into the next.
 */
#include "base/text_table.h"

#include <gtest/gtest.h>

#include <regex>

#include "base/text_table_data.h"
#include "support/temp_folder.h"

namespace lumen::text {
namespace {
using lumen::testing::ScopedEnv;

class TextTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        BuildTextTables();
        SetLanguage("en");
    }
    void TearDown() override { SetLanguage("en"); }
};

// Registrations exceed keys because some keys appear in more than one group: 106 repeats in each
// language (706 - 600 and 703 - 597). The three English keys without French are tested below.
TEST_F(TextTableTest, KeyAndRegistrationCounts) {
    TextTableCounts counts = CountTexts();
    EXPECT_EQ(counts.english_keys, 600u);
    EXPECT_EQ(counts.french_keys, 597u);
    EXPECT_EQ(counts.english_registrations, 706u);
    EXPECT_EQ(counts.french_registrations, 703u);
}

TEST_F(TextTableTest, FrenchLookUps) {
    SetLanguage("fr");
    struct Case {
        const char* key;
        const char* french;
    };
    // For keys registered twice, the group registered later decides the text. A menu shortcut
    // after a tab is translated with the label ("Space" becomes "Espace").
    for (const Case& c : {
             Case{"&File", "&Fichier"},
             Case{"Recent &Files", "&Fichiers récents"},
             Case{"Play/Pause\tSpace", "Lecture/Pause\tEspace"},
             Case{"Seek &Backward\tLeft", "&Reculer\tGauche"},
             Case{"Bookmark added", "Signet ajouté"},
             Case{"Scheduled event:", "Événement planifié :"},
             Case{"BTN_CANCEL", "Annuler"},
             Case{"LANG_FRENCH", "Français"},
             Case{"Volume %d%%", "Volume %d%%"},
             Case{"Pa&use\tC", "Pa&use\tC"},
             // Registered twice: the later group's text is in force.
             Case{"&Output device:", "Périphérique de &sortie :"},
             Case{"Speech", "Voix"},
             Case{"Current file", "Fichier actuel"},
             Case{"Playing", "Lecture"},
             Case{"Downloading", "Téléchargement"},
         })
        EXPECT_EQ(LookUpText(c.key), c.french) << c.key;
}

// A key with no French entry is answered by the key itself under French.
TEST_F(TextTableTest, EnglishOnlyKeysStayEnglishUnderFrench) {
    SetLanguage("fr");
    for (const char* key : {"Effects activated", "Preparing download...",
                            "yt-dlp is present but failed to run.\n\nPath: "}) {
        EXPECT_FALSE(HasText("fr", key)) << key;
        EXPECT_EQ(LookUpText(key), key);
    }
}

// Unknown text, such as a file path, comes back as the key. A null key gives an empty result. Keys
// of 512 bytes or more give an empty result, while 511 bytes still come back.
TEST_F(TextTableTest, EnglishTextsAndFallbacks) {
    EXPECT_EQ(LookUpText("BTN_BROWSE"), "Browse...");
    EXPECT_EQ(LookUpText("&File"), "&File");
    EXPECT_EQ(LookUpText("(Uses strftime format: %Y=year, %m=month, %d=day, %H=hour, %M=min, "
                         "%S=sec)"),
              "(Available: {year}, {month}, {day}, {hour}, {minute}, {second})");
    EXPECT_EQ(LookUpText("/music/some file.mp3"), "/music/some file.mp3");
    EXPECT_EQ(LookUpText(nullptr), "");
    EXPECT_EQ(LookUpText(std::string(511, 'x')), std::string(511, 'x'));
    EXPECT_EQ(LookUpText(std::string(512, 'x')), "") << "too long for the lookup buffer";
    EXPECT_EQ(LookUpTextUtf8("Muted"), "Muted");
}

// Numbers fill %d markers left to right. Fewer numbers than markers leave the rest literal ({4}
// leaves the second %d). Extra numbers are dropped, and negatives keep their sign.
TEST_F(TextTableTest, CountedTextsFillTheirMarkersInOrder) {
    struct Case {
        const char* language;
        const char* key;
        std::initializer_list<long long> numbers;
        const char* text;
    };
    const Case cases[] = {
        {"en", "Found %d stations", {3}, "Found 3 stations"},
        {"en", "Downloading %d of %d, %d percent", {2, 5, 43}, "Downloading 2 of 5, 43 percent"},
        {"en", "Downloading %d episodes, %d skipped", {4}, "Downloading 4 episodes, %d skipped"},
        {"en", "%d results", {7, 8}, "7 results"},
        {"en", "Zz %d and %d", {-1, 12}, "Zz -1 and 12"},
    };
    for (const Case& c : cases) {
        SetLanguage(c.language);
        EXPECT_EQ(LookUpCounted(c.key, c.numbers), c.text) << c.key;
    }
}

// An unknown language ("de") and a null key are ignored. Registering a key again replaces its
// text. A key registered only in French is shown in French even under English.
TEST_F(TextTableTest, RegisterTextRules) {
    RegisterText("de", "Muted", "Stumm");  // unknown language: ignored
    RegisterText("en", nullptr, "x");
    RegisterText("fr", "Zz test key", "Premier");
    RegisterText("fr", "Zz test key", "Second");
    SetLanguage("fr");
    EXPECT_EQ(LookUpText("Zz test key"), "Second");
    // A French-only entry shows in French under English.
    SetLanguage("en");
    EXPECT_EQ(LookUpText("Zz test key"), "Second");
}

// LC_ALL and LC_MESSAGES are cleared for the whole test, and each case then sets its own values.
// An explicit "fr" or "en" wins over the locale. Another setting ("de") gives English without
// consulting the locale. An empty setting takes the first non-empty of LC_ALL, LC_MESSAGES and
// LANG. Only a language code of exactly "fr" selects French, so "fry_NL" gives English, and no
// variables give English.
TEST_F(TextTableTest, LanguageFromSettingThenLocale) {
    ScopedEnv all("LC_ALL", nullptr);
    ScopedEnv messages("LC_MESSAGES", nullptr);
    struct Case {
        const char* setting;
        const char* lc_all;
        const char* lc_messages;
        const char* lang;
        const char* expected;
    };
    for (const Case& c : {
             Case{"fr", nullptr, nullptr, "en_US.UTF-8", "fr"},
             Case{"en", "fr_FR.UTF-8", nullptr, nullptr, "en"},
             Case{"de", nullptr, nullptr, "fr_FR.UTF-8", "en"},
             Case{"", nullptr, nullptr, "fr_CA.UTF-8", "fr"},
             Case{"", nullptr, nullptr, "fr", "fr"},
             Case{"", nullptr, "fr_BE@euro", "en_US.UTF-8", "fr"},
             Case{"", "en_GB.UTF-8", "fr_FR.UTF-8", "fr_FR.UTF-8", "en"},
             Case{"", "", nullptr, "fr_FR.UTF-8", "fr"},
             Case{"", nullptr, nullptr, "fry_NL.UTF-8", "en"},
             Case{"", nullptr, nullptr, nullptr, "en"},
         }) {
        ScopedEnv a("LC_ALL", c.lc_all);
        ScopedEnv m("LC_MESSAGES", c.lc_messages);
        ScopedEnv l("LANG", c.lang);
        SetLanguage(c.setting);
        EXPECT_EQ(CurrentLanguage(), c.expected)
            << "setting '" << c.setting << "' LANG " << (c.lang ? c.lang : "-");
    }
    // LANG is read when SetLanguage runs. The variable set after the first call only takes effect
    // once SetLanguage("") is called again.
    SetLanguage("");
    ScopedEnv l("LANG", "fr_FR.UTF-8");
    SetLanguage("");
    EXPECT_EQ(LookUpText("&File"), "&Fichier");
}

// The French texts are written by hand; these checks keep them usable by the code that formats
// them and by keyboard users.
TEST_F(TextTableTest, FrenchTextsKeepFormatsShortcutsAndOneMnemonic) {
    // Matches printf specifiers, including %%, so French and key must hold the same specifiers in
    // the same order.
    const std::regex specifier(R"(%[-+ #0]*\d*(?:\.\d+)?(?:l|ll|h)?[diuxXfFeEgGsc%])");
    auto specifiers = [&](const std::string& s) {
        std::vector<std::string> found;
        for (auto it = std::sregex_iterator(s.begin(), s.end(), specifier);
             it != std::sregex_iterator(); ++it)
            found.push_back(it->str());
        return found;
    };
    // "&&" is a literal ampersand and is skipped as a pair. Only a lone "&" counts as a mnemonic.
    auto mnemonics = [](const std::string& s) {
        int count = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            if (s[i] != '&') continue;
            if (i + 1 < s.size() && s[i + 1] == '&') {
                ++i;
                continue;
            }
            ++count;
        }
        return count;
    };
    // Rows with a null fr entry are skipped. Each French text must keep the key's tab, trailing
    // space and trailing newline. The recording hint is spared only the specifier check.
    for (auto group : {text_data::MessageTexts(), text_data::DialogOptionTexts(),
                       text_data::MenuDialogTexts()}) {
        for (const text_data::TextRow& row : group) {
            if (row.fr == nullptr) continue;
            std::string key = row.key;
            std::string fr = row.fr;
            // The recording hint shows placeholders, not format specifiers.
            if (key.rfind("(Uses strftime", 0) != 0) {
                EXPECT_EQ(specifiers(fr), specifiers(key)) << key;
            }
            // The French needs exactly one mnemonic when the key has one or more, and none when
            // the key has none.
            EXPECT_EQ(mnemonics(fr), std::min(mnemonics(key), 1)) << key;
            size_t tab = key.find('\t');
            EXPECT_EQ(tab == std::string::npos, fr.find('\t') == std::string::npos) << key;
            EXPECT_EQ(key.back() == ' ', fr.back() == ' ') << key;
            EXPECT_EQ(key.back() == '\n', fr.back() == '\n') << key;
        }
    }
}

}  // namespace
}  // namespace lumen::text
