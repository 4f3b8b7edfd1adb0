/*
 * Gives AccessibleMenu menus their own accessibility tree and lets Left and Right move between the
 * menus of a menu bar. A factory, installed once, answers for such a menu with a popup-menu
 * interface whose children are its actions. It answers for any action shown in one with an item
 * interface that holds guarded pointers to the menu and the action. Items take their name, role,
 * state and a single press or show-menu action from the QAction, and a submenu hangs under the
 * item that opens it. AnnounceActiveItem raises the focus event for the current item, or for the
 * menu's title in the bar when no item is active.
 */
#include "ui/accessible_menu.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenuBar>
#include <QPointer>
#include <QStyle>
#include <QWindow>

namespace lumen {

namespace {

// The letter after a lone "&", lower case; empty when there is none.
QString Mnemonic(const QString& text) {
    // The loop stops one character short, so a trailing "&" yields nothing, and a doubled "&&" is
    // skipped as a whole; for "Save &&&As" the pair at 5–6 is stepped over and "a" comes from
    // index 8.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return text[i + 1].toLower();
    }
    return {};
}

QString WithoutMnemonic(QString text) {
    // Each doubled ampersand is parked on the 0x1 character so that remove('&') drops only
    // mnemonic marks: "Save &&&As" becomes "Save ␁&As", then "Save ␁As", then "Save &As".
    text.replace("&&", QString(QChar(0x1)));
    text.remove('&');
    text.replace(QChar(0x1), "&");
    return text;
}

// The item of `container` (a menu or a menu bar) that shows `action`.
QAccessibleInterface* ItemIn(QWidget* container, QAction* action) {
    // The position in actions() serves as the child index, which matches MenuInterface::child for
    // a menu; an action that is not found, or a container with no interface, gives nullptr.
    const qsizetype index = container->actions().indexOf(action);
    QAccessibleInterface* whole = QAccessible::queryAccessibleInterface(container);
    return index < 0 || whole == nullptr ? nullptr : whole->child(static_cast<int>(index));
}

class MenuInterface : public QAccessibleWidget {
public:
    explicit MenuInterface(QMenu* menu) : QAccessibleWidget(menu, QAccessible::PopupMenu) {}

    // Separators and hidden actions count as children too, so each index equals the action's
    // position in actions().
    int childCount() const override { return static_cast<int>(menu()->actions().size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<QAction*> actions = menu()->actions();
        if (index < 0 || index >= actions.size()) return nullptr;
        return QAccessible::queryAccessibleInterface(actions.at(index));
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (child == nullptr) return -1;
        // A child whose object is not one of this menu's actions is not found in the list and
        // gives -1.
        return static_cast<int>(menu()->actions().indexOf(qobject_cast<QAction*>(child->object())));
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        // The point arrives in screen coordinates and is mapped into the menu's own before the
        // lookup; a separator under it counts as no child.
        QAction* action = menu()->actionAt(menu()->mapFromGlobal(QPoint(x, y)));
        return action != nullptr && !action->isSeparator()
                   ? QAccessible::queryAccessibleInterface(action)
                   : nullptr;
    }
    QAccessibleInterface* parent() const override {
        // A submenu belongs to the item that opens it, in a menu or the menu bar.
        if (QAction* opener = menu()->menuAction()) {
            // Every widget that shows the opener action is tried; the menu itself is skipped, and
            // the first menu or menu bar that yields an item wins.
            for (QObject* candidate : opener->associatedObjects()) {
                auto* container = qobject_cast<QWidget*>(candidate);
                if (container == nullptr || container == menu()) continue;
                if (qobject_cast<QMenu*>(container) || qobject_cast<QMenuBar*>(container))
                    if (QAccessibleInterface* item = ItemIn(container, opener)) return item;
            }
        }
        // A menu opened by no item, or whose opener sits in no menu or bar, falls back to its
        // widget parent.
        return QAccessibleWidget::parent();
    }
    QString text(QAccessible::Text t) const override {
        QString own = QAccessibleWidget::text(t);
        // Only an empty name is filled in, from the title without its mnemonic; every other kind
        // of text passes through unchanged.
        if (!own.isEmpty() || t != QAccessible::Name) return own;
        return WithoutMnemonic(menu()->title());
    }

private:
    QMenu* menu() const { return static_cast<QMenu*>(widget()); }
};

class MenuItemInterface : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    MenuItemInterface(QMenu* menu, QAction* action) : menu_(menu), action_(action) {}

    // Both members are QPointers, so once the menu or the action is deleted the item turns
    // invalid, and most methods below check this and give empty answers.
    bool isValid() const override { return !menu_.isNull() && !action_.isNull(); }
    QObject* object() const override { return action_; }
    QWindow* window() const override {
        if (menu_.isNull()) return nullptr;
        // A menu with a native window of its own reports that window; otherwise the window of its
        // nearest native ancestor, or null.
        if (QWindow* own = menu_->windowHandle()) return own;
        const QWidget* native = menu_->nativeParentWidget();
        return native != nullptr ? native->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(menu_.data());
    }
    // An item that opens a submenu has that menu as its single child at index 0; every other item
    // has none.
    int childCount() const override { return isValid() && action_->menu() != nullptr ? 1 : 0; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 && childCount() == 1
                   ? QAccessible::queryAccessibleInterface(action_->menu())
                   : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child != nullptr && childCount() == 1 && child->object() == action_->menu() ? 0 : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        QAccessibleInterface* submenu = child(0);
        // Only the submenu can be hit, and only where its screen rectangle holds the point.
        return submenu != nullptr && submenu->rect().contains(x, y) ? submenu : nullptr;
    }
    QRect rect() const override {
        if (!isValid()) return {};
        // actionGeometry is in menu coordinates, and shifting it by the menu's global origin gives
        // the screen rectangle.
        return menu_->actionGeometry(action_).translated(menu_->mapToGlobal(QPoint(0, 0)));
    }
    QAccessible::Role role() const override {
        if (!isValid()) return QAccessible::MenuItem;
        if (action_->isSeparator()) return QAccessible::Separator;
        // Checkable actions take the CheckBox role, and an invalid item still answers MenuItem.
        return action_->isCheckable() ? QAccessible::CheckBox : QAccessible::MenuItem;
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) return s;
        // The item is invisible when either the menu is not shown or the action is hidden.
        if (!menu_->testAttribute(Qt::WA_WState_Visible) || !action_->isVisible())
            s.invisible = true;
        if (menu_->activeAction() == action_) s.focused = true;
        // Hot tracking is set on every item whenever the style lets the mouse track menus, not
        // only on the item under the pointer.
        if (menu_->style()->styleHint(QStyle::SH_Menu_MouseTracking)) s.hotTracked = true;
        if (action_->isSeparator() || !action_->isEnabled()) s.disabled = true;
        s.checkable = action_->isCheckable();
        s.checked = action_->isChecked();
        return s;
    }
    QString text(QAccessible::Text t) const override {
        if (!isValid()) return {};
        if (t == QAccessible::Name) return WithoutMnemonic(action_->text());
        if (t == QAccessible::Accelerator)
            return action_->shortcut().toString(QKeySequence::NativeText);
        return {};
    }
    // Names are always taken from the action, so writes are ignored.
    void setText(QAccessible::Text, const QString&) override {}
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override {
        if (!isValid() || action_->isSeparator()) return {};
        // Each item offers one action: show-menu when it opens a submenu, press for anything else.
        return {action_->menu() != nullptr ? showMenuAction() : pressAction()};
    }
    void doAction(const QString& name) override {
        // Invalid or disabled items ignore every request, and unknown names fall through without
        // effect.
        if (!isValid() || !action_->isEnabled()) return;
        if (name == pressAction()) {
            action_->trigger();
        } else if (name == showMenuAction()) {
            // Show-menu toggles: an open submenu is hidden, while a closed one is asked for by
            // making the item its menu's active action.
            if (action_->menu()->isVisible())
                action_->menu()->hide();
            else
                menu_->setActiveAction(action_);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override {
        // Separators have no bindings; the mnemonic is empty when the text has no lone "&", and
        // the accelerator is empty without a shortcut.
        if (!isValid() || action_->isSeparator()) return {};
        // Joined with ";" on the bus: "mnemonic;;accelerator".
        return {Mnemonic(action_->text()), QString(),
                action_->shortcut().toString(QKeySequence::NativeText)};
    }

private:
    QPointer<QMenu> menu_;
    QPointer<QAction> action_;
};

QAccessibleInterface* MenuFactory(const QString& class_name, QObject* object) {
    // A menu gets MenuInterface only when asked under AccessibleMenu's own class name; any other
    // class name gives nullptr.
    if (auto* menu = qobject_cast<AccessibleMenu*>(object))
        return class_name == AccessibleMenu::staticMetaObject.className() ? new MenuInterface(menu)
                                                                          : nullptr;
    // Items of our menus only: Qt's own menus count their children by Qt's own roles.
    if (auto* action = qobject_cast<QAction*>(object))
        for (QObject* shown_in : action->associatedObjects())
            if (auto* menu = qobject_cast<AccessibleMenu*>(shown_in))
                return new MenuItemInterface(menu, action);
    return nullptr;
}

}  // namespace

AccessibleMenu::AccessibleMenu(QWidget* parent) : QMenu(parent) {
    // Each menu asks for the factory, and the one-time guard in InstallMenuAccessibility makes
    // every call after the first do nothing.
    InstallMenuAccessibility();
}

QMenuBar* AccessibleMenu::OpeningMenuBar() const {
    // The first menu bar among the widgets showing this menu's title action; a menu opened from
    // anywhere else gets null.
    for (QObject* shown_in : menuAction()->associatedObjects())
        if (auto* bar = qobject_cast<QMenuBar*>(shown_in)) return bar;
    return nullptr;
}

void AccessibleMenu::keyPressEvent(QKeyEvent* event) {
    QMenuBar* bar = OpeningMenuBar();
    const int key = event->key();
    // Right on an item that opens a submenu stays with QMenu, so that submenu opens as usual.
    const bool into_submenu = activeAction() != nullptr && activeAction()->menu() != nullptr;
    // Only a plain Left, or a plain Right outside a submenu opener, in a menu hung from a bar,
    // leaves Qt's own handling.
    if (bar == nullptr || event->modifiers() != Qt::NoModifier ||
        !(key == Qt::Key_Left || (key == Qt::Key_Right && !into_submenu))) {
        QMenu::keyPressEvent(event);
        return;
    }
    // The neighbouring menu opens on its title, as F10 opens the first one: the screen reader
    // says the menu's name, and Down goes on to its items.
    QList<QAction*> titles;
    for (QAction* title : bar->actions())
        if (title->isVisible() && title->isEnabled() && title->menu() != nullptr) titles << title;
    const qsizetype here = titles.indexOf(menuAction());
    // This menu's own title may be hidden or disabled, which leaves no place to step from.
    if (here < 0) {
        QMenu::keyPressEvent(event);
        return;
    }
    // Adding size − 1 and taking the modulo steps back one without going negative: with 4 titles,
    // Left from 0 lands on (0+3)%4 = 3, and Right from 3 lands on (3+1)%4 = 0.
    const qsizetype step = key == Qt::Key_Right ? 1 : titles.size() - 1;
    bar->setActiveAction(titles.at((here + step) % titles.size()));
}

void AccessibleMenu::AnnounceActiveItem() {
    if (!isVisible()) return;
    if (QAction* current = activeAction()) {
        QAccessibleEvent focus(this, QAccessible::Focus);
        // The child index is the action's position in actions(), matching MenuInterface's
        // children.
        focus.setChild(static_cast<int>(actions().indexOf(current)));
        QAccessible::updateAccessibility(&focus);
    } else if (QMenuBar* bar = OpeningMenuBar()) {
        // Open on its title: the title has the focus.
        QAccessibleEvent focus(bar, QAccessible::Focus);
        // The title's index is its position among all of the bar's actions.
        focus.setChild(static_cast<int>(bar->actions().indexOf(menuAction())));
        QAccessible::updateAccessibility(&focus);
    }
}

void InstallMenuAccessibility() {
    // The static is initialised once, so the factory is installed only the first time however many
    // menus are built.
    static const bool kInstalled = [] {
        QAccessible::installFactory(MenuFactory);
        return true;
    }();
    (void)kInstalled;
}

}  // namespace lumen
