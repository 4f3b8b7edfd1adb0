/*
 * Checks the update progress window. QtUpdaterDialogs opens it as a visible, non-modal child of
 * the main window, with a 0–100 bar and a Cancel button, and the bar's accessible name is the
 * window title. ShowProgress moves the bar and copies the status to both the label and the bar's
 * accessible description. Cancel, Escape and close each call the cancel callback but leave the
 * window open. Only destroying the ProgressWindow handle removes the dialog, which the QPointer
 * detects.
 */
#include "ui/updater/update_progress_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "base/text_table.h"
#include "ui/qt_test_app.h"

namespace lumen::updater {
namespace {

class UpdateProgressDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { lumen::testing::EnsureQApplication(); }
    void SetUp() override {
        text::BuildTextTables();
        text::SetLanguage("en");
    }
    void TearDown() override { text::SetLanguage("en"); }
};

TEST_F(UpdateProgressDialogTest, ProgressIsReadableAndCancelOnlyAsksTheDownloadToStop) {
    QWidget main_window;
    QtUpdaterDialogs dialogs(&main_window);
    int cancels = 0;
    std::unique_ptr<ProgressWindow> window = dialogs.OpenProgressWindow([&] { ++cancels; });
    ASSERT_NE(window, nullptr);
    // The dialog can be found this way because it is parented to main_window. The QPointer turns
    // null once the dialog is deleted.
    QPointer<UpdateProgressDialog> dialog = main_window.findChild<UpdateProgressDialog*>();
    ASSERT_FALSE(dialog.isNull());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->isModal());
    EXPECT_EQ(dialog->windowTitle(), "Downloading Update");
    EXPECT_EQ(dialog->Status()->text(), "Preparing download...");
    EXPECT_EQ(dialog->Bar()->minimum(), 0);
    EXPECT_EQ(dialog->Bar()->maximum(), 100);
    EXPECT_EQ(dialog->Bar()->accessibleName(), "Downloading Update");
    EXPECT_EQ(dialog->CancelButton()->text(), "Cancel");

    window->ShowProgress(42, "Downloading: 2.1 MB / 5.0 MB (42%)");
    EXPECT_EQ(dialog->Bar()->value(), 42);
    EXPECT_EQ(dialog->Status()->text(), "Downloading: 2.1 MB / 5.0 MB (42%)");
    EXPECT_EQ(dialog->Bar()->accessibleDescription(), "Downloading: 2.1 MB / 5.0 MB (42%)");

    // Cancel, Escape and closing ask the download to stop; the window waits for it.
    QTest::mouseClick(dialog->CancelButton(), Qt::LeftButton);
    QTest::keyClick(dialog, Qt::Key_Escape);
    dialog->close();
    EXPECT_EQ(cancels, 3);
    // After three cancel requests the window is still shown; it waits for the download to end.
    EXPECT_TRUE(dialog->isVisible());

    window.reset();  // the download ended
    EXPECT_TRUE(dialog.isNull());
}

TEST_F(UpdateProgressDialogTest, FrenchTexts) {
    text::SetLanguage("fr");
    // The dialog can also be built directly with a do-nothing cancel callback.
    UpdateProgressDialog dialog([] {});
    EXPECT_EQ(dialog.windowTitle(), "Téléchargement de la mise à jour");
    EXPECT_EQ(dialog.CancelButton()->text(), "Annuler");
    EXPECT_EQ(dialog.Bar()->accessibleName(), "Téléchargement de la mise à jour");
}

// The main window is destroyed before the handle. The test has no expectations: it passes if
// neither ShowProgress nor reset crashes.
TEST_F(UpdateProgressDialogTest, TheWindowMayGoWithItsParentFirst) {
    auto main_window = std::make_unique<QWidget>();
    QtUpdaterDialogs dialogs(main_window.get());
    std::unique_ptr<ProgressWindow> window = dialogs.OpenProgressWindow([] {});
    main_window.reset();
    // Runs after the parent, and with it the dialog, has already been destroyed.
    window->ShowProgress(10, "x");
    window.reset();
}

}  // namespace
}  // namespace lumen::updater
