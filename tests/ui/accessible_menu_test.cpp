#include "ui/accessible_menu.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCursor>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include "ui/qt_test_app.h"
#include "ui/qt_ui_port.h"

namespace lumen {
namespace {

QAccessibleInterface* Describe(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}

class AccessibleMenuTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { lumen::testing::EnsureQApplication(); }
};

TEST_F(AccessibleMenuTest, ItemsStateAndKeysAsTheScreenReaderReadsThem) {
    QMenuBar bar;
    auto* playback = new AccessibleMenu(&bar);
    playback->setTitle("&Playback");
    bar.addMenu(playback);
    QAction* play = playback->addAction("&Play");
    play->setShortcut(QKeySequence("X"));
    playback->addSeparator();
    QAction* shuffle = playback->addAction("S&huffle");
    shuffle->setCheckable(true);
    shuffle->setShortcut(QKeySequence("H"));
    auto* recent = new AccessibleMenu(playback);
    recent->setTitle("Recent &Files");
    QAction* opener = playback->addMenu(recent);
    QAction* first = recent->addAction("1 song.mp3");

    struct Case {
        QAction* action;
        QAccessible::Role role;
        const char* name;
        QStringList keys;  // "mnemonic;path;accelerator" on the bus
    };
    const Case cases[] = {
        {play, QAccessible::MenuItem, "Play", {"p", "", "X"}},
        {shuffle, QAccessible::CheckBox, "Shuffle", {"h", "", "H"}},
        {opener, QAccessible::MenuItem, "Recent Files", {"f", "", ""}},
        {first, QAccessible::MenuItem, "1 song.mp3", {"", "", ""}},
    };
    for (const Case& c : cases) {
        QAccessibleInterface* item = Describe(c.action);
        ASSERT_NE(item, nullptr) << c.name;
        EXPECT_EQ(item->role(), c.role) << c.name;
        EXPECT_EQ(item->text(QAccessible::Name), c.name);
        QAccessibleActionInterface* actions = item->actionInterface();
        ASSERT_NE(actions, nullptr) << c.name;
        EXPECT_EQ(actions->keyBindingsForAction(actions->actionNames().value(0)), c.keys) << c.name;
        // The tree holds together both ways: the screen reader drops an object whose index
        // in its parent is -1.
        QAccessibleInterface* parent = item->parent();
        ASSERT_NE(parent, nullptr) << c.name;
        const int index = parent->indexOfChild(item);
        EXPECT_GE(index, 0) << c.name;
        EXPECT_EQ(parent->child(index), item) << c.name;
    }

    // A checkable item tells its state both ways.
    EXPECT_TRUE(Describe(shuffle)->state().checkable);
    EXPECT_FALSE(Describe(shuffle)->state().checked);
    shuffle->setChecked(true);
    EXPECT_TRUE(Describe(shuffle)->state().checked);

    // Menus are named by their titles; a submenu hangs under the item that opens it, a menu
    // of the bar under its title.
    EXPECT_EQ(Describe(playback)->text(QAccessible::Name), "Playback");
    EXPECT_EQ(Describe(playback)->role(), QAccessible::PopupMenu);
    EXPECT_EQ(Describe(recent)->parent(), Describe(opener));
    EXPECT_EQ(Describe(opener)->child(0), Describe(recent));
    QAccessibleInterface* title = Describe(playback)->parent();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->object(), playback->menuAction());
    EXPECT_EQ(title->parent(), Describe(&bar));
}

// Qt's own menus keep Qt's own description.
TEST_F(AccessibleMenuTest, OtherMenusAreLeftAlone) {
    QMenu plain;
    QAction* check = plain.addAction("Check");
    check->setCheckable(true);
    InstallMenuAccessibility();
    QAccessibleInterface* item = Describe(&plain)->child(0);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->object(), check);
    EXPECT_EQ(item->role(), QAccessible::MenuItem);
    EXPECT_GE(item->parent()->indexOfChild(item), 0);
}

// A menu opens with an entry highlighted, so the screen reader has something to say at once: a
// choice such as the output device on the entry in force, every entry checkable; any other menu
// on its first entry that can be chosen.
TEST_F(AccessibleMenuTest, MenusOpenOnTheEntryInForceOrTheFirstOne) {
    struct Case {
        const char* title;
        std::vector<PopupMenuItem> items;
        QString active;
        QStringList checkable;
    };
    PopupMenuItem disabled{"No presets", 0};
    disabled.enabled = false;
    PopupMenuItem separator;
    separator.separator = true;
    const Case cases[] = {
        {"Output device",
         {{"No sound", 5000, false}, {"Speakers", 5001, true}, {"Headphones", 5002, false}},
         "Speakers",
         {"No sound", "Speakers", "Headphones"}},
        {"Effects",
         {disabled, separator, {"Save current as new preset...", 7000}},
         "Save current as new preset...",
         {}},
        {"Choose a stream", {{"First", 1}, {"Second", 2}}, "First", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        QWidget owner;
        QtUiPort ui(&owner);
        QString active;
        QString name;
        QStringList checkable;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            name = QAccessible::queryAccessibleInterface(menu)->text(QAccessible::Name);
            active = menu->activeAction() != nullptr ? menu->activeAction()->text() : "";
            for (QAction* action : menu->actions())
                if (action->isCheckable()) checkable << action->text();
            menu->close();
        });
        EXPECT_EQ(ui.ShowPopupMenu(c.title, c.items), 0);
        EXPECT_EQ(name, c.title);
        EXPECT_EQ(active, c.active);
        EXPECT_EQ(checkable, c.checkable);
    }
}

// The open-file dialog is titled by its purpose and lists types by name only.
TEST_F(AccessibleMenuTest, OpenDialogTitleAndTypeNames) {
    QWidget owner;
    QtUiPort ui(&owner);
    QString title;
    bool details_hidden = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle();
        details_hidden = dialog->testOption(QFileDialog::HideNameFilterDetails);
        dialog->reject();
    });
    EXPECT_TRUE(ui.ChooseFilesToOpen("Open", {"All Supported (*.mp3 *.wav)", "All Files (*)"}, true)
                    .empty());
    EXPECT_EQ(title, "Open");
    EXPECT_TRUE(details_hidden);
}

// A menu that may come from a key opens at the pointer while it is over the main window, and
// 20 pixels right of and 40 below the window's corner while it is elsewhere; an ordinary
// pop-up follows the pointer wherever it is.
TEST_F(AccessibleMenuTest, MenusOpenAtThePointerOrNearTheWindowCorner) {
    QWidget window;
    window.setGeometry(150, 100, 300, 200);
    window.show();
    QApplication::processEvents();
    const QPoint corner = window.frameGeometry().topLeft();
    QtUiPort ui(&window);
    struct Case {
        QPoint pointer;
        PopupPlace place;
        QPoint opens;
    };
    const QPoint inside = corner + QPoint(100, 120);
    const QPoint outside(600, 500);
    const Case cases[] = {
        {inside, PopupPlace::kPointerOverWindow, inside},
        {outside, PopupPlace::kPointerOverWindow, corner + QPoint(20, 40)},
        {QPoint(5, 5), PopupPlace::kPointerOverWindow, corner + QPoint(20, 40)},
        {outside, PopupPlace::kPointer, outside},
        {inside, PopupPlace::kPointer, inside},
    };
    for (const Case& c : cases) {
        QCursor::setPos(c.pointer);
        ASSERT_EQ(QCursor::pos(), c.pointer);
        EXPECT_EQ(ui.PopupPosition(c.place), c.opens) << c.pointer.x() << "," << c.pointer.y();
        // The menu shows there.
        QPoint shown;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            shown = menu->pos();
            menu->close();
        });
        EXPECT_EQ(ui.ShowPopupMenu("Effects", {{"Saved", 7000}}, c.place), 0);
        EXPECT_EQ(shown, c.opens);
    }
}

}  // namespace
}  // namespace lumen
