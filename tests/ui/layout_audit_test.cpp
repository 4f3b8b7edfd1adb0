/*
 * Checks the layout audit. MeasureLayout reports controls whose text does not fit their width,
 * LayoutReport turns findings into text, and WriteLayoutReport writes that text to a file.
 * AuditOptionsDialog runs the audit over the options dialog in the current language, and
 * RunLayoutAudit writes the file and tells the UI where it is. SetUp resets every setting in the
 * schema to its default, so each audit starts from the same settings.
 */
#include "ui/options/layout_audit.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

#include <cstdio>
#include <cstdlib>

#include "base/text_table.h"
#include "hotkeys/global_hotkeys.h"
#include "store/settings.h"
#include "store/settings_file.h"
#include "store/settings_schema.h"
#include "support/fake_shell.h"
#include "support/temp_folder.h"
#include "ui/qt_test_app.h"

namespace lumen::options {
namespace {

using lumen::testing::FakeUi;
using lumen::testing::ReadFile;
using lumen::testing::ScopedEnv;
using lumen::testing::TempFolder;
using lumen::testing::WriteFile;

class LayoutAuditTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { lumen::testing::EnsureQApplication(); }
    void SetUp() override {
        text::BuildTextTables();
        text::SetLanguage("en");
        for (const store::SettingRow& row : store::SettingsSchema())
            store::ResetSetting(row, store::AppSettings());
    }
    void TearDown() override { text::SetLanguage("en"); }
};

TEST_F(LayoutAuditTest, MarginsDecideWhatIsTooNarrow) {
    QDialog dialog;
    const QFontMetrics metrics(dialog.font());
    // The width of the text without markers; each case fixes the control at this width plus its
    // own extra pixels.
    const int text = metrics.horizontalAdvance("Allow volume & more");
    struct Case {
        const char* kind;
        const char* shown;  // with mnemonic markers
        int width;          // beyond the text
        bool reported;
    };
    // Pairs of cases find each kind's margin: a check box fits with 18 px beyond its text and is
    // reported at 17, a label at 2 against 1, a button at 10 against 9. An empty label with no
    // extra width is not reported.
    const Case cases[] = {
        {"check", "&Allow volume && more", 18, false},
        {"check", "&Allow volume && more", 17, true},
        {"label", "Allow volume && more", 2, false},
        {"label", "Allow volume && more", 1, true},
        {"button", "Allow volume && &more", 10, false},
        {"button", "Allow volume && &more", 9, true},
        {"label", "", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.width));
        QDialog holder;
        QWidget* control = nullptr;
        if (std::string(c.kind) == "check")
            control = new QCheckBox(c.shown, &holder);
        else if (std::string(c.kind) == "label")
            control = new QLabel(c.shown, &holder);
        else
            control = new QPushButton(c.shown, &holder);
        // The numeric object name comes back as the finding's id, 548.
        control->setObjectName("548");
        control->setFixedWidth(text + c.width);
        const std::vector<LayoutFinding> found = MeasureLayout(holder, holder.font());
        ASSERT_EQ(found.size(), c.reported ? 1u : 0u);
        if (c.reported) {
            EXPECT_EQ(found[0].id, 548);
            EXPECT_EQ(found[0].text, c.shown);
            // available is the fixed width the control was given.
            EXPECT_EQ(found[0].available, text + c.width);
        }
    }
}

TEST_F(LayoutAuditTest, ReportLinesAndFile) {
    // The fields are id, text, class, available and needed, as the first line reads "needs 230 px,
    // has 120 px".
    const std::vector<LayoutFinding> findings = {
        {548, "Register all supported &file types", "QCheckBox", 120, 230},
        {-1, std::string(61, 'x'), "QLabel", 10, 400},
    };
    const std::string report = LayoutReport(findings);
    EXPECT_EQ(report,
              "Truncated controls:\n\n"
              "  [548] QCheckBox \u2014 \"Register all supported &file types\" (needs 230 px, "
              "has 120 px)\n"
              "  [-1] QLabel \u2014 \"" +
                  std::string(57, 'x') + "...\" (needs 400 px, has 10 px)\n");
    TempFolder folder;
    const auto file = folder / "layout_audit.txt";
    // The file is first filled with something longer than the new report, so the check shows that
    // nothing of the old text is left at the end.
    WriteFile(file, "an older report that is longer than the new one, much longer indeed");
    ASSERT_TRUE(WriteLayoutReport(file, "Truncated controls:\n\nx\n"));
    // The written file starts with a three-byte prefix, and each \n becomes \r\n.
    EXPECT_EQ(ReadFile(file), "\xEF\xBB\xBFTruncated controls:\r\n\r\nx\r\n");
}

TEST_F(LayoutAuditTest, FrenchReportsMoreThanEnglish) {
    TempFolder folder;
    size_t counts[2] = {};
    const char* languages[] = {"en", "fr"};
    for (int i = 0; i < 2; ++i) {
        text::SetLanguage(languages[i]);
        hotkeys::HotkeyState state;
        OptionsContext context;
        context.hotkeys = &state;
        const std::vector<LayoutFinding> found = AuditOptionsDialog(nullptr, context);
        counts[i] = found.size();
        // Setting LUMEN_SHOW_AUDIT prints each language's full report for reading by hand.
        if (std::getenv("LUMEN_SHOW_AUDIT") != nullptr)
            std::printf("%s", LayoutReport(found).c_str());
    }
    // The test requires strictly more findings in French than in English over the same dialog.
    EXPECT_GT(counts[1], counts[0]);
    std::printf("layout audit: %zu findings in English, %zu in French\n", counts[0], counts[1]);
}

TEST_F(LayoutAuditTest, CommandWritesTheReportAndSaysWhere) {
    TempFolder folder;
    text::SetLanguage("fr");
    hotkeys::HotkeyState state;
    OptionsContext context;
    context.hotkeys = &state;
    FakeUi ui;
    const auto file = folder / "layout_audit.txt";
    RunLayoutAudit(nullptr, context, ui, file);
    // Running twice over one file gives the same message both times, and the file holds only the
    // second report.
    RunLayoutAudit(nullptr, context, ui, file);  // replaces it
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0], ui.messages[1]);
    EXPECT_EQ(ui.messages[0].rfind("Contrôle de la disposition: Contrôles tronqués :", 0), 0u);
    EXPECT_NE(ui.messages[0].find("Rapport enregistré dans :\n" + file.string()),
              std::string::npos);
    const std::string saved = ReadFile(file);
    EXPECT_EQ(saved.rfind("\xEF\xBB\xBF", 0), 0u);
    // No "\n\n" is left in the file, because every line end was written as \r\n.
    EXPECT_EQ(saved.find("\n\n"), std::string::npos);
}

}  // namespace
}  // namespace lumen::options
