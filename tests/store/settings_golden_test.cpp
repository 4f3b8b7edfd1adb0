// The settings file written for fixed values is compared byte for byte with files kept under
// tests/fixtures/settings, and reading those files gives the values back. Run with
// LUMEN_UPDATE_FIXTURES=1 to rewrite the files after an intended change of the format.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/secret_store.h"
#include "store/settings.h"
#include "store/settings_test_values.h"
#include "support/temp_folder.h"

namespace lumen::store::testing {
namespace {
namespace fs = std::filesystem;
using lumen::testing::ReadFile;
using lumen::testing::WriteFile;

// The protected API key is encrypted afresh at every save: the files hold this instead.
constexpr const char* kProtectedKey = "{{PROTECTED}}";
constexpr const char* kApiKeySecretName = "YouTube/ApiKey";

const fs::path kFixtures = fs::path(LUMEN_FIXTURE_DIR) / "settings";

bool UpdatingFixtures() {
    const char* update = std::getenv("LUMEN_UPDATE_FIXTURES");
    return update != nullptr && *update != '\0' && *update != '0';
}

// The written document as text, the protected key replaced by the placeholder once it is known
// to open to the key that was saved.
std::string Written(IniDocument ini, const Settings& settings) {
    const std::string stored = ini.Get("YouTube", "ApiKey").value_or("");
    if (!settings.api_key.empty()) {
        EXPECT_NE(stored, settings.api_key) << "the key is never written in the clear";
        EXPECT_EQ(platform::UnprotectSecret(kApiKeySecretName, stored), settings.api_key);
        ini.Set("YouTube", "ApiKey", kProtectedKey);
    }
    return ini.Serialize();
}

// A fixture's text with the placeholder turned back into a protected key.
IniDocument Fixture(const std::string& name, const std::string& api_key) {
    IniDocument ini = IniDocument::Parse(ReadFile(kFixtures / name));
    if (ini.Get("YouTube", "ApiKey") == kProtectedKey)
        ini.Set("YouTube", "ApiKey", platform::ProtectSecret(kApiKeySecretName, api_key));
    return ini;
}

void ExpectMatchesFixture(const std::string& text, const std::string& name) {
    if (UpdatingFixtures()) {
        WriteFile(kFixtures / name, text);
        return;
    }
    ASSERT_TRUE(fs::exists(kFixtures / name)) << name;
    EXPECT_EQ(text, ReadFile(kFixtures / name)) << name;
}

Settings Read(const IniDocument& ini) {
    Settings settings;
    ReadMainSettings(ini, settings);
    ReadEffectSettings(ini, settings);
    return settings;
}

struct GoldenCase {
    const char* file;
    Settings (*values)();
};
const GoldenCase kGoldenCases[] = {
    {"default.ini", [] { return Settings{}; }},
    {"changed.ini", ChangedSettings},
};

TEST(SettingsGoldenTest, WrittenFileIsByteForByteTheFixture) {
    for (const GoldenCase& c : kGoldenCases) {
        const Settings settings = c.values();
        IniDocument ini;
        WriteSettings(settings, ini);
        ExpectMatchesFixture(Written(ini, settings), c.file);
    }
}

TEST(SettingsGoldenTest, ReadingTheFixtureGivesTheValuesBack) {
    if (UpdatingFixtures()) GTEST_SKIP() << "fixtures are being written";
    for (const GoldenCase& c : kGoldenCases) {
        Settings expected = c.values();
        Settings read = Read(Fixture(c.file, expected.api_key));
        expected.ytdlp_path.clear();  // found afresh at every load, never read
        ExpectSameSettings(read, expected);
    }
}

// A file edited by hand (letter case, blanks, quotes, out-of-range values, sections owned by
// other parts) is read with its corrections and saved over itself.
TEST(SettingsGoldenTest, HandEditedFileIsCorrectedAndSavedInPlace) {
    IniDocument ini = IniDocument::Parse(ReadFile(kFixtures / "edited.ini"));
    const Settings settings = Read(ini);
    WriteSettings(settings, ini);
    ExpectMatchesFixture(Written(ini, settings), "edited_saved.ini");
}

}  // namespace
}  // namespace lumen::store::testing
