/*
 * Checks that TranslateDialog and TranslateMenu replace each text that is a key of the text tables
 * with its lookup in the current language, here French. Texts that are not keys are left as they
 * are. The dialog test covers the window title, a label, a check box and buttons. The menu test
 * covers menu titles, a nested submenu, and action texts that carry a tab-separated shortcut.
 * TearDown restores English so the language setting does not reach later tests.
 */
#include "ui/translate_widgets.h"

#include <gtest/gtest.h>

#include "ui/qt_test_app.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/text_table.h"

namespace lumen::text {
namespace {

class TranslateWidgetsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { lumen::testing::EnsureQApplication(); }
    void SetUp() override {
        BuildTextTables();
        SetLanguage("fr");
    }
    void TearDown() override { SetLanguage("en"); }
};

TEST_F(TranslateWidgetsTest, DialogControlsAndTitle) {
    QDialog dialog;
    dialog.setWindowTitle("Jump to Time");
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel("Enter &time (mm:ss or hh:mm:ss):");
    auto* check = new QCheckBox("&Allow volume above 100%");
    // This text is not a key, so it must come through unchanged.
    auto* other = new QPushButton("not a key at all");
    auto* ok = new QPushButton("OK");
    layout->addWidget(label);
    layout->addWidget(check);
    layout->addWidget(other);
    layout->addWidget(ok);

    TranslateDialog(&dialog);
    EXPECT_NE(dialog.windowTitle(), "Jump to Time");
    // Comparing against LookUpText keeps the French wording out of the test, while the line before
    // proves that something changed.
    EXPECT_EQ(dialog.windowTitle().toStdString(), LookUpText("Jump to Time"));
    EXPECT_EQ(label->text().toStdString(), LookUpText("Enter &time (mm:ss or hh:mm:ss):"));
    EXPECT_NE(label->text(), "Enter &time (mm:ss or hh:mm:ss):");
    EXPECT_EQ(check->text().toStdString(), LookUpText("&Allow volume above 100%"));
    EXPECT_EQ(other->text(), "not a key at all");
    // "OK" is expected to read the same after translation.
    EXPECT_EQ(ok->text(), "OK");
}

TEST_F(TranslateWidgetsTest, MenuBarAndSubmenus) {
    QMenuBar bar;
    QMenu* file = bar.addMenu("&File");
    file->addAction("&Open...\tCtrl+O");
    QMenu* recent = file->addMenu("Recent &Files");
    recent->addAction("(Empty)");
    file->addSeparator();
    QMenu* playback = bar.addMenu("&Playback");
    // The part after the tab is translated as well, so "Space" becomes "Espace".
    playback->addAction("Play/Pause\tSpace");

    TranslateMenu(&bar);
    EXPECT_EQ(file->title(), "&Fichier");
    EXPECT_EQ(recent->title(), QString::fromUtf8("&Fichiers récents"));
    EXPECT_EQ(recent->actions().at(0)->text(), "(Vide)");
    EXPECT_EQ(playback->actions().at(0)->text(), "Lecture/Pause\tEspace");

    // Switching back to English cannot undo it: French texts are not keys.
    SetLanguage("en");
    TranslateMenu(&bar);
    EXPECT_EQ(file->title(), "&Fichier");
}

}  // namespace
}  // namespace lumen::text
