/*
 * Checks the dialog kit: string conversion and translation, labels stripped of mnemonic markers to
 * become accessible names, the combo box as a screen reader sees and hears it, Escape and Enter
 * handling, the busy state, and the text prompt, text window and tab pages built on Dialog. The
 * fixture builds the text tables, sets English and starts the speech queue with speech_ as the
 * output, so what is spoken can be read from speech_.said. TearDown shuts the queue and puts
 * English back, because one test switches to French. Form builds one dialog with a field of each
 * kind and a default OK button for most tests to share.
 */
#include "ui/kit/dialog.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>

#include "base/text_table.h"
#include "speech/speech_queue.h"
#include "support/speech_recorder.h"
#include "ui/kit/combo_box.h"
#include "ui/kit/list_box.h"
#include "ui/kit/qt_text.h"
#include "ui/kit/tab_page.h"
#include "ui/qt_test_app.h"
#include "ui/text_dialogs.h"

namespace lumen::kit {
namespace {

class DialogKitTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { lumen::testing::EnsureQApplication(); }
    void SetUp() override {
        text::BuildTextTables();
        text::SetLanguage("en");
        // The queue is given a callback that drains it straight away, and speech_ as where its
        // text goes.
        speech::InitSpeechQueue([] { speech::DrainSpeechQueue(); }, &speech_);
    }
    void TearDown() override {
        speech::ShutdownSpeechQueue();
        text::SetLanguage("en");
    }
    static void ShowActive(QWidget& dialog) {
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        // Shows the dialog and waits until it is the active window, because focus and key clicks
        // only behave as they would for a user once it is active.
        QCoreApplication::processEvents();  // what the dialog does once it is active
    }
    // The dialog with one field of each kind, and a default OK button.
    struct Form {
        // Labels keep their & markers here; the names the fields get drop them, as
        // FieldsAreNamedByTheirLabelWhichIsTheirBuddy checks. The spin box runs from 1 to 1000 and
        // starts at 128.
        Form() : dialog(nullptr, "form", "Form") {
            edit = dialog.AddEdit("nameEdit", "&Name:", "x");
            combo = dialog.AddCombo("showCombo", "&Show:", {"Current file", "All bookmarks"});
            spin = dialog.AddSpinBox("countSpin", "Ma&x voices:", 1, 1000, 128);
            list = dialog.AddList("things", "Things");
            list->SetLines({"a", "b"});
            text = dialog.AddReadOnlyText("info", "Title", "Some title");
            // OK accepts the dialog, and as the default button it is what Enter presses unless a
            // field takes Enter for itself.
            ok = dialog.AddButton("ok", "OK", [this] { dialog.accept(); });
            dialog.SetDefaultButton(ok);
        }
        Dialog dialog;
        QLineEdit* edit;
        ComboBox* combo;
        QSpinBox* spin;
        ListBox* list;
        QPlainTextEdit* text;
        QPushButton* ok;
    };
    lumen::testing::SpeechRecorder speech_;
};

TEST_F(DialogKitTest, OneStringConversion) {
    const std::string utf8 = "Caf\xC3\xA9 \xF0\x9F\x8E\xB5 \xE2\x80\x94 x";
    EXPECT_EQ(Q(utf8).size(), 11) << "the note is two UTF-16 units";
    EXPECT_EQ(Utf8(Q(utf8)), utf8);
    // The std::string is built with an explicit length of 3, so it holds a zero byte in the
    // middle; the round trip must keep all three bytes and not stop at the zero.
    EXPECT_EQ(Utf8(Q(std::string("a\0b", 3))), std::string("a\0b", 3)) << "no early end";
    EXPECT_EQ(Tr("BTN_CLOSE"), "Close");
    // Tr follows the current language, so the same key gives a new text after the switch; TearDown
    // restores English.
    text::SetLanguage("fr");
    EXPECT_EQ(Tr("BTN_CLOSE"), "Fermer");
}

TEST_F(DialogKitTest, LabelsWithoutMnemonics) {
    // A single & is removed, && becomes one literal &, a trailing lone & is dropped, and an empty
    // label stays empty.
    const std::pair<const char*, const char*> cases[] = {
        {"&Show:", "Show:"},
        {"Ma&x voices:", "Max voices:"},
        {"Save && quit", "Save & quit"},
        {"No marker", "No marker"},
        {"Trailing &", "Trailing "},
        {"", ""},
    };
    for (auto [label, spoken] : cases) EXPECT_EQ(WithoutMnemonic(label), spoken) << label;
}

TEST_F(DialogKitTest, FieldsAreNamedByTheirLabelWhichIsTheirBuddy) {
    Form form;
    const std::pair<QWidget*, const char*> fields[] = {
        {form.edit, "Name:"}, {form.combo, "Show:"}, {form.spin, "Max voices:"}};
    for (auto [field, name] : fields) {
        SCOPED_TRACE(name);
        EXPECT_EQ(field->accessibleName(), name);
        bool has_buddy = false;
        // A field counts as labelled when any QLabel in the dialog has it as its buddy.
        for (const QLabel* label : form.dialog.findChildren<QLabel*>())
            has_buddy = has_buddy || label->buddy() == field;
        EXPECT_TRUE(has_buddy);
    }
    // The list and the read-only text have no & in their titles, so their names equal the titles.
    EXPECT_EQ(form.list->accessibleName(), "Things");
    EXPECT_EQ(form.text->accessibleName(), "Title");
}

TEST_F(DialogKitTest, TheComboBoxIsNamedByItsLabelAndReadsItsValue) {
    Form form;
    form.combo->setCurrentIndex(1);
    // The selected entry is given both as the Value and through the text interface, so a screen
    // reader can read it either way.
    QAccessibleInterface* combo = QAccessible::queryAccessibleInterface(form.combo);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->role(), QAccessible::ComboBox);
    EXPECT_EQ(combo->text(QAccessible::Name), "Show:");
    EXPECT_EQ(combo->text(QAccessible::Value), "All bookmarks");
    ASSERT_NE(combo->textInterface(), nullptr);
    QAccessibleTextInterface* text = combo->textInterface();
    EXPECT_EQ(text->text(0, text->characterCount()), "All bookmarks");
    EXPECT_TRUE(combo->state().focusable);
}

// Orca says nothing when a closed combo box changes under the arrow keys; the player does, once
// per change, and only for the user's own keys.
TEST_F(DialogKitTest, ArrowingAClosedComboBoxSaysTheNewValue) {
    Form form;
    ShowActive(form.dialog);
    form.combo->setFocus();
    form.combo->setCurrentIndex(0);
    // Down from row 0 reaches row 1 and is spoken, the second Down changes nothing and is silent,
    // and Up returns to row 0 and is spoken: two utterances in order.
    QTest::keyClick(form.combo, Qt::Key_Down);
    QTest::keyClick(form.combo, Qt::Key_Down);  // already on the last entry: nothing changes
    QTest::keyClick(form.combo, Qt::Key_Up);
    // Draining delivers whatever the key handling queued to speech_ before it is checked.
    speech::DrainSpeechQueue();
    EXPECT_EQ(speech_.said, (std::vector<std::string>{"All bookmarks", "Current file"}));
}

TEST_F(DialogKitTest, EscapeClosesWhereverTheFocusIs) {
    const char* const fields[] = {"nameEdit", "showCombo", "countSpin", "things", "info", "ok"};
    // Each field gets a fresh Form, because Escape hides the dialog.
    for (const char* name : fields) {
        SCOPED_TRACE(name);
        Form form;
        ShowActive(form.dialog);
        auto* field = form.dialog.findChild<QWidget*>(name);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Escape);
        EXPECT_FALSE(form.dialog.isVisible());
        EXPECT_EQ(form.dialog.result(), QDialog::Rejected);
    }
}

TEST_F(DialogKitTest, EnterPressesTheDefaultButtonOnce) {
    Form form;
    int presses = 0;
    QObject::connect(form.ok, &QPushButton::clicked, [&] { ++presses; });
    ShowActive(form.dialog);
    form.edit->setFocus();
    // presses counts clicked signals, so 1 shows the Return was not handled by both the edit and
    // the dialog.
    QTest::keyClick(form.edit, Qt::Key_Return);
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(form.dialog.result(), QDialog::Accepted);
}

TEST_F(DialogKitTest, AnEditWithItsOwnEnterDoesNotAcceptTheDialog) {
    Form form;
    int searches = 0;
    // OnEnter gives the edit its own Return handler, which takes the key instead of the default
    // button, so the dialog stays open.
    form.dialog.OnEnter(form.edit, [&] { ++searches; });
    ShowActive(form.dialog);
    form.edit->setFocus();
    QTest::keyClick(form.edit, Qt::Key_Return);
    EXPECT_EQ(searches, 1);
    EXPECT_TRUE(form.dialog.isVisible());
}

TEST_F(DialogKitTest, BusyIsSpokenOnceAndEscapeStillLeaves) {
    Form form;
    ShowActive(form.dialog);
    int cancelled = 0;
    form.dialog.BeginBusy("Searching", [&] { ++cancelled; });
    // A second BeginBusy while already busy is not spoken again, and only one cancel callback runs
    // when Escape comes.
    form.dialog.BeginBusy("Searching", [&] { ++cancelled; });
    EXPECT_TRUE(form.dialog.IsBusy());
    EXPECT_TRUE(form.dialog.BusyText()->isVisible());
    EXPECT_EQ(speech_.said, std::vector<std::string>{"Searching"});
    form.list->setFocus();
    // Escape from any field while busy runs the cancel callback, closes the dialog and clears the
    // busy state.
    QTest::keyClick(form.list, Qt::Key_Escape);
    EXPECT_EQ(cancelled, 1);
    EXPECT_FALSE(form.dialog.isVisible());
    EXPECT_FALSE(form.dialog.IsBusy());
}

TEST_F(DialogKitTest, WorkThatEndsIsNotCancelled) {
    Form form;
    ShowActive(form.dialog);
    int cancelled = 0;
    form.dialog.BeginBusy("Loading", [&] { ++cancelled; });
    // EndBusy hides the busy text and drops the cancel callback, so the later reject() leaves
    // cancelled at 0.
    form.dialog.EndBusy();
    EXPECT_FALSE(form.dialog.BusyText()->isVisible());
    form.dialog.reject();
    EXPECT_EQ(cancelled, 0);
    // A null cancel callback is accepted; busy is spoken again after EndBusy, bringing said to two
    // entries.
    form.dialog.BeginBusy("Loading", nullptr);
    EXPECT_EQ(speech_.said.size(), 2u) << "a new busy spell is spoken again";
}

TEST_F(DialogKitTest, TextPromptKeepsTheTextOnEnterAndNothingOnEscape) {
    struct Case {
        Qt::Key key;
        QDialog::DialogCode result;
    };
    // Each key gets a fresh prompt, because both Return and Escape close it.
    for (Case c :
         {Case{Qt::Key_Return, QDialog::Accepted}, Case{Qt::Key_Escape, QDialog::Rejected}}) {
        TextPromptDialog prompt(nullptr, "openUrlDialog", "Open URL",
                                "Enter stream &URL (http/https):", "http://x.example/");
        ShowActive(prompt);
        EXPECT_EQ(prompt.objectName(), "openUrlDialog");
        EXPECT_EQ(prompt.Edit()->accessibleName(), "Enter stream URL (http/https):");
        // The initial text starts selected and focused, so typing replaces it; the edit holds at
        // most 2047 characters.
        EXPECT_EQ(prompt.Edit()->selectedText(), "http://x.example/");
        EXPECT_EQ(prompt.focusWidget(), prompt.Edit());
        EXPECT_EQ(prompt.Edit()->maxLength(), 2047);
        QTest::keyClick(prompt.Edit(), c.key);
        EXPECT_EQ(prompt.result(), c.result);
        EXPECT_FALSE(prompt.isVisible());
    }
}

TEST_F(DialogKitTest, TextWindowClosesOnEnterOrEscape) {
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        // Return, keypad Enter and Escape each close the read-only view; each key gets a fresh
        // window, because it closes.
        TextWindowDialog window(nullptr, "Title", "A Song");
        ShowActive(window);
        EXPECT_EQ(window.windowTitle(), "Title");
        EXPECT_EQ(window.View()->accessibleName(), "Title");
        // The window's title is also the view's accessible name, and the whole text starts
        // selected.
        EXPECT_EQ(window.View()->textCursor().selectedText(), "A Song");
        EXPECT_TRUE(window.View()->isReadOnly());
        EXPECT_EQ(window.focusWidget(), window.View());
        QTest::keyClick(window.View(), key);
        EXPECT_FALSE(window.isVisible()) << key;
    }
}

// Ctrl+Tab moves the focus into another page and the tab row takes no focus, so the page is a
// named group: the screen reader says its name as the focus enters it. The pages' stack is a
// layout part it skips, holding only the page shown.
TEST_F(DialogKitTest, TabPagesAreNamedGroupsInAStackTheScreenReaderSkips) {
    Dialog dialog(nullptr, "tabbedDialog", "Tabbed");
    QTabWidget* tabs = dialog.AddTabs("tabs");
    // The page is given its title with a & marker; its accessible name drops the marker, as the
    // loop below checks.
    auto* first = new TabPage(tabs, "firstPage", "&First");
    auto* second = new TabPage(tabs, "secondPage", "Second");
    tabs->addTab(first, "&First");
    tabs->addTab(second, "Second");
    // Making the second page current leaves the first hidden, so the stack should expose only the
    // second.
    tabs->setCurrentIndex(1);

    struct Page {
        TabPage* page;
        const char* name;
    };
    for (const Page& p : {Page{first, "First"}, Page{second, "Second"}}) {
        QAccessibleInterface* page = QAccessible::queryAccessibleInterface(p.page);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->role(), QAccessible::Grouping) << p.name;
        EXPECT_EQ(page->text(QAccessible::Name), p.name);
    }
    auto* stack = tabs->findChild<QStackedWidget*>();
    ASSERT_NE(stack, nullptr);
    QAccessibleInterface* pages = QAccessible::queryAccessibleInterface(stack);
    ASSERT_NE(pages, nullptr);
    // The stack reports the Splitter role with the shown page as its only child; the hidden first
    // page is not among its children (index -1), and the shown page's parent is the stack itself.
    EXPECT_EQ(pages->role(), QAccessible::Splitter);
    ASSERT_EQ(pages->childCount(), 1);
    EXPECT_EQ(pages->child(0)->object(), second);
    EXPECT_EQ(pages->indexOfChild(QAccessible::queryAccessibleInterface(second)), 0);
    EXPECT_EQ(pages->indexOfChild(QAccessible::queryAccessibleInterface(first)), -1);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(second)->parent()->object(), stack);
}

}  // namespace
}  // namespace lumen::kit
