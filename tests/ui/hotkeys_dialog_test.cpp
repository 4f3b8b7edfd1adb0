/*
 * Drives the hotkey dialog and the hotkeys options page through real widgets. Key clicks go into
 * the HotkeyEdit capture field, and accept() is called on EditHotkeyDialog while a
 * MessageBoxCatcher is armed to read and dismiss any warning box. GlobalHotkeysPage gets an
 * injected run-dialog callback, so Add, Edit and Remove run without a modal loop. Each test first
 * makes sure a QApplication exists.
 */
#include <gtest/gtest.h>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "hotkeys/global_hotkeys.h"
#include "ui/hotkeys/edit_hotkey_dialog.h"
#include "ui/hotkeys/global_hotkeys_page.h"
#include "ui/hotkeys/hotkey_edit.h"
#include "ui/kit/list_box.h"
#include "ui/qt_test_app.h"

namespace lumen {
namespace {

using hotkeys::Hotkey;
using hotkeys::HotkeyState;

// Closes the next message box and records its title and text.
struct MessageBoxCatcher {
    QString title, text;
    // The zero-delay single shot is queued now and runs once the warning box's own event loop is
    // spinning inside accept(), so it finds the box as the active modal widget. It fires only
    // once, so Arm is called again before every accept that should warn.
    void Arm() {
        QTimer::singleShot(0, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                title = box->windowTitle();
                text = box->text();
                box->accept();
            }
        });
    }
};

class HotkeysDialogTest : public ::testing::Test {
protected:
    void SetUp() override { testing::EnsureQApplication(); }
};

TEST_F(HotkeysDialogTest, CaptureFieldShowsTheCombinationAndTabLeaves) {
    Hotkey record;
    EditHotkeyDialog dialog(record, false, nullptr);
    dialog.show();
    dialog.activateWindow();
    EXPECT_EQ(dialog.windowTitle(), "Add Global Hotkey");
    EXPECT_EQ(dialog.action_combo()->count(), 39);
    HotkeyEdit* edit = dialog.hotkey_edit();
    EXPECT_EQ(edit->accessibleName(), "Hotkey:");
    edit->setFocus();

    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* shown;
    };
    // The rows run in order against one field, so each row sees what the row before left. The lone
    // Ctrl press keeps "Ctrl+Shift+Num 6" from the row above, Backspace without modifiers empties
    // the field, and Ctrl+Tab is captured as a combination rather than moving the focus.
    const Case cases[] = {
        {Qt::Key_P, Qt::ControlModifier | Qt::AltModifier, "Ctrl+Alt+P"},
        {Qt::Key_F5, Qt::ShiftModifier, "Shift+F5"},
        {Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier, "Ctrl+Shift+Num 6"},
        {Qt::Key_Control, Qt::ControlModifier, "Ctrl+Shift+Num 6"},  // a modifier alone: kept
        {Qt::Key_Tab, Qt::ControlModifier, "Ctrl+Tab"},
        {Qt::Key_Backspace, Qt::NoModifier, ""},
        {Qt::Key_Space, Qt::AltModifier, "Alt+Space"},
    };
    for (const Case& c : cases) {
        QTest::keyClick(edit, c.key, c.modifiers);
        EXPECT_EQ(edit->text().toStdString(), c.shown);
        // What a screen reader reads in the focused field.
        QAccessibleInterface* access = QAccessible::queryAccessibleInterface(edit);
        ASSERT_NE(access, nullptr);
        EXPECT_EQ(access->text(QAccessible::Value).toStdString(), c.shown);
    }
    // A plain Tab, unlike the Ctrl+Tab in the table, leaves the field, and the last combination
    // stays in it.
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_FALSE(edit->hasFocus());
    EXPECT_EQ(edit->text(), "Alt+Space");
}

TEST_F(HotkeysDialogTest, OkWarnsWithoutKeyOrModifierAndStoresTheRecord) {
    // The braces give id, modifiers, key and action, as the checks below read them back; with no
    // key and no modifier, the first accept warns and the dialog's result stays 0.
    Hotkey record{7, 0, 0, 0};
    EditHotkeyDialog dialog(record, false, nullptr);
    dialog.show();
    MessageBoxCatcher catcher;
    catcher.Arm();
    dialog.accept();
    EXPECT_EQ(catcher.title, "Error");
    EXPECT_EQ(catcher.text, "Please enter a hotkey.");
    EXPECT_EQ(dialog.result(), 0);

    // A key with no modifier gets past the empty check but fails the modifier rule, giving the
    // second warning.
    dialog.hotkey_edit()->SetHotkey(0, 'P');
    catcher.Arm();
    dialog.accept();
    EXPECT_EQ(catcher.text,
              "Global hotkeys require at least one modifier key (Ctrl, Alt, or Shift).");

    // The page test's labels show modifier 1 as Alt and 2 as Ctrl, so Ctrl|Alt is stored as 3.
    // With a valid combination no box appears, so the catcher is not armed.
    dialog.hotkey_edit()->SetHotkey(hotkeys::kModControl | hotkeys::kModAlt, 'P');
    dialog.action_combo()->setCurrentIndex(5);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The dialog writes modifiers, key and action back into the record but leaves its id alone.
    EXPECT_EQ(record.id, 7);
    EXPECT_EQ(record.modifiers, 3u);
    EXPECT_EQ(record.key, uint32_t{'P'});
    EXPECT_EQ(record.action, 5);
}

TEST_F(HotkeysDialogTest, EditingDropsTheWindowsKey) {
    // In editing mode the record fills the fields: action 38 selects combo row 38, and the Windows
    // modifier is neither shown nor written back on accept, leaving only Shift.
    Hotkey record{1, hotkeys::kModWin | hotkeys::kModShift, 'K', 38};
    EditHotkeyDialog dialog(record, true, nullptr);
    EXPECT_EQ(dialog.windowTitle(), "Edit Global Hotkey");
    EXPECT_EQ(dialog.action_combo()->currentIndex(), 38);
    EXPECT_EQ(dialog.hotkey_edit()->text(), "Shift+K");
    dialog.accept();
    EXPECT_EQ(record.modifiers, uint32_t{hotkeys::kModShift});
}

TEST_F(HotkeysDialogTest, PageAddsEditsRemovesAndSaves) {
    HotkeyState state;
    // The first TakeId gives 1 and the page's Add below gets 2, so this state hands out ids in
    // sequence.
    state.hotkeys = {{state.TakeId(), 3, 'P', 0}};
    int saves = 0;
    GlobalHotkeysPage page(state, nullptr, [&] { ++saves; });
    ASSERT_EQ(page.list()->count(), 1);
    EXPECT_EQ(page.list()->item(0)->text(), "Ctrl+Alt+P - Play/Pause");

    Hotkey answer{0, 2, 'N', 5};
    page.SetRunDialog([&](Hotkey& record, bool editing) {
        const int id = record.id;
        record = answer;
        record.id = id;
        return !editing || answer.action != 99;
    });
    // Add appends the new record, lists it as "Ctrl+N - Next Track" and makes its row current.
    page.Add();
    ASSERT_EQ(state.hotkeys.size(), 2u);
    EXPECT_EQ(state.hotkeys[1].id, 2);
    EXPECT_EQ(page.list()->item(1)->text(), "Ctrl+N - Next Track");
    EXPECT_EQ(page.list()->currentRow(), 1);

    answer = {0, 1, 'S', 3};
    page.list()->setCurrentRow(0);
    page.Edit();
    EXPECT_EQ(state.hotkeys[0].id, 1);  // same id after editing
    EXPECT_EQ(page.list()->item(0)->text(), "Alt+S - Stop");

    page.list()->setCurrentRow(1);
    // Removing the second of two rows moves the current row back to 0.
    page.Remove();
    EXPECT_EQ(state.hotkeys.size(), 1u);
    EXPECT_EQ(page.list()->currentRow(), 0);

    // Unchecking the box writes state.enabled at once; add, edit, remove and this toggle make four
    // changes, and the save callback has run four times.
    page.enable_box()->setChecked(false);
    EXPECT_FALSE(state.enabled);
    EXPECT_EQ(saves, 4);
    EXPECT_FALSE(page.list()->accessibleName().isEmpty());
}

}  // namespace
}  // namespace lumen
