/*
 * Exercises ListBox inside a real Dialog through ListRig, which adds an edit, the list and a
 * default OK, fills the lines, shows and activates the window, and leaves the focus in the edit.
 * Because of that, EnterList is a real focus change into the list. The tests cover what focus
 * picks, how lines are shown again after a removal, spoken text as the line's accessible name,
 * Enter, Delete and Escape in the list, and inserting and selecting rows.
 */
#include "ui/kit/list_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <QAccessible>
#include "ui/kit/dialog.h"
#include "ui/qt_test_app.h"

namespace lumen::kit {
namespace {

using Lines = std::vector<std::string>;

// A dialog with an edit field, then the list, then an OK button that is the default.
class ListRig {
public:
    explicit ListRig(const Lines& lines) : dialog(nullptr, "rig", "Rig") {
        edit = dialog.AddEdit("edit", "&Name:", "");
        list = dialog.AddList("list", "Things");
        ok = dialog.AddButton("ok", "OK", [this] { dialog.accept(); });
        dialog.SetDefaultButton(ok);
        list->SetLines(lines);
        dialog.show();
        dialog.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
        edit->setFocus();
    }
    // Focus into the list, and the queued follow-up delivered.
    void EnterList() {
        list->setFocus();
        // processEvents delivers the follow-up the list queues when it gains focus, such as taking
        // the first line, before the test looks at it.
        QCoreApplication::processEvents();
    }
    QStringList Shown() const {
        QStringList shown;
        // Only rows that are not hidden count, so Shown is what the user would see.
        for (int i = 0; i < list->count(); ++i)
            if (!list->isRowHidden(i)) shown << list->item(i)->text();
        return shown;
    }
    Dialog dialog;
    QLineEdit* edit = nullptr;
    ListBox* list = nullptr;
    QPushButton* ok = nullptr;
};

class ListBoxTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { lumen::testing::EnsureQApplication(); }
};

// What the screen reader is told (focus events on lines, the line kept while it moves on) needs
// a running accessibility bridge: the accessibility test of the dialogs checks it over AT-SPI.

TEST_F(ListBoxTest, AListWithoutACurrentLineTakesTheFirstOnFocus) {
    ListRig rig({"one", "two"});
    // Row -1 leaves no current line, so gaining focus has to choose one.
    rig.list->setCurrentRow(-1);
    rig.EnterList();
    EXPECT_EQ(rig.list->currentRow(), 0);
    EXPECT_TRUE(rig.list->item(0)->isSelected());
    EXPECT_EQ(rig.list->accessibleName(), "Things");
}

TEST_F(ListBoxTest, ShowingTheLinesAfterARemoval) {
    struct Case {
        const char* what;
        Lines before;
        int current;
        Lines after;
        int next;
    };
    // next is the row that should be current afterwards: the same index when a later line moves up
    // into it, the index before when the last line went, and -1 when nothing is left. For example,
    // removing row 2 of three leaves two lines with row 1 current.
    const Case cases[] = {
        {"first line removed", {"1. a", "2. b", "3. c"}, 0, {"1. b", "2. c"}, 0},
        {"middle line removed", {"1. a", "2. b", "3. c"}, 1, {"1. a", "2. c"}, 1},
        {"last line removed", {"1. a", "2. b", "3. c"}, 2, {"1. a", "2. b"}, 1},
        {"two lines removed", {"1. a", "2. b", "3. c", "4. d"}, 1, {"1. a", "2. d"}, 1},
        {"one line left", {"1. a", "2. b"}, 1, {"1. a"}, 0},
        {"none left", {"1. a"}, 0, {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ListRig rig(c.before);
        rig.EnterList();
        rig.list->SetCurrent(c.current);
        // The rig is fresh for each case and the focus is already in the list, so the call has to
        // keep the focus there while it replaces the lines.
        rig.list->ShowLinesAfterRemoval(c.after, c.next);
        QStringList expected;
        for (const std::string& line : c.after) expected << QString::fromStdString(line);
        EXPECT_EQ(rig.Shown(), expected);
        EXPECT_EQ(rig.list->LineCount(), static_cast<int>(c.after.size()));
        EXPECT_EQ(rig.list->currentRow(), c.next);
        // SelectedRows is checked only when a line remains to be selected.
        if (c.next >= 0) {
            EXPECT_EQ(rig.list->SelectedRows(), std::vector<int>{c.next});
        }
        EXPECT_EQ(rig.list->hasFocus(), true) << "the focus stays in the list";
    }
}

TEST_F(ListBoxTest, SpokenTextIsTheLineName) {
    ListRig rig({"Title\t2024-01-02 10:11:12"});
    // The spoken text becomes the cell's Name in place of the shown line with its tab, and
    // SetLines with new text drops it again.
    rig.list->SetSpokenText(0, "Title, 10:11");
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(rig.list);
    ASSERT_NE(list->tableInterface(), nullptr);
    EXPECT_EQ(list->tableInterface()->cellAt(0, 0)->text(QAccessible::Name), "Title, 10:11");
    rig.list->SetLines({"Other"});
    EXPECT_EQ(list->tableInterface()->cellAt(0, 0)->text(QAccessible::Name), "Other")
        << "a new text forgets the old spoken text";
}

TEST_F(ListBoxTest, KeysOfTheList) {
    struct Case {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString activated;  // the line Enter/the handler reached, empty for none
        bool dialog_accepted;
        bool dialog_open;
    };
    // Each row gets a fresh rig with "b" current. reached stays empty unless a handler ran, and
    // the Delete binding is for Delete with no modifier, so Shift+Delete matches nothing.
    const Case cases[] = {
        {"Enter activates the line, not the default button", Qt::Key_Return, Qt::NoModifier, "b",
         false, true},
        {"keypad Enter as well", Qt::Key_Enter, Qt::KeypadModifier, "b", false, true},
        {"Delete reaches its handler", Qt::Key_Delete, Qt::NoModifier, "deleted", false, true},
        {"Shift+Delete is another key", Qt::Key_Delete, Qt::ShiftModifier, "", false, true},
        {"Escape closes the dialog", Qt::Key_Escape, Qt::NoModifier, "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ListRig rig({"a", "b"});
        rig.EnterList();
        rig.list->SetCurrent(1);
        QString reached;
        rig.list->OnActivate([&](int row) { reached = rig.list->item(row)->text(); });
        rig.list->OnKey(Qt::Key_Delete, Qt::NoModifier, [&] {
            reached = "deleted";
            return true;
        });
        QTest::keyClick(rig.list, c.key, c.modifiers);
        EXPECT_EQ(reached, c.activated);
        // None of these keys accepts the dialog: Enter goes to the activate handler instead of OK,
        // and Escape rejects.
        EXPECT_EQ(rig.dialog.result() == QDialog::Accepted, c.dialog_accepted);
        EXPECT_EQ(rig.dialog.isVisible(), c.dialog_open);
    }
}

TEST_F(ListBoxTest, WithoutAnActivateHandlerEnterPressesTheDefaultButton) {
    ListRig rig({"a"});
    rig.EnterList();
    // Without an OnActivate handler, Return falls through to the default button, which accepts the
    // dialog.
    QTest::keyClick(rig.list, Qt::Key_Return);
    EXPECT_EQ(rig.dialog.result(), QDialog::Accepted);
}

TEST_F(ListBoxTest, InsertAndSelectRows) {
    ListRig rig({"a", "d"});
    rig.list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Inserting at 1 puts the lines before "d"; the later insert at 99, past the end, appends.
    rig.list->InsertLines(1, {"b", "c"});
    EXPECT_EQ(rig.Shown(), (QStringList{"a", "b", "c", "d"}));
    // Rows may be given in any order together with the row to make current; SelectedRows returns
    // them ascending.
    rig.list->SelectRows({3, 1, 2}, 2);
    EXPECT_EQ(rig.list->SelectedRows(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(rig.list->currentRow(), 2);
    rig.list->InsertLines(99, {"e"});
    EXPECT_EQ(rig.Shown().back(), "e");
}

}  // namespace
}  // namespace lumen::kit
