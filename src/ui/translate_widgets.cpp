/*
 * Replaces the English texts of widgets that are already built with translations from kit::Tr,
 * using each text itself as the lookup key. A text is replaced only when the lookup returns
 * something different, so untranslated and empty texts stay as they are. TranslateDialog walks
 * every descendant of a dialog. The menu functions walk actions and, recursively, submenus.
 */
#include "ui/translate_widgets.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QWidget>

#include "ui/kit/qt_text.h"

namespace lumen::text {

namespace {

// The translation of `current`, or nullopt when it has none (or is empty).
std::optional<QString> Translated(const QString& current) {
    if (current.isEmpty()) return std::nullopt;
    // Tr takes a UTF-8 key, and the QByteArray holds those bytes for the call.
    QByteArray key = current.toUtf8();
    QString result = kit::Tr(key.constData());
    // An identical result means there is no translation, so the caller leaves the widget
    // untouched.
    if (result == current) return std::nullopt;
    return result;
}

void TranslateActions(const QList<QAction*>& actions) {
    for (QAction* action : actions) {
        if (action->isSeparator()) continue;
        if (auto text = Translated(action->text())) action->setText(*text);
        // Submenus go through TranslateMenu, which translates their titles and comes back here for
        // their actions.
        if (QMenu* submenu = action->menu()) TranslateMenu(submenu);
    }
}

}  // namespace

void TranslateDialog(QWidget* dialog) {
    if (dialog == nullptr) return;
    // Qt nests controls in layouts, group boxes and tab pages, so every descendant counts as a
    // control of the dialog here.
    for (QWidget* child : dialog->findChildren<QWidget*>()) {
        // Each widget kind has one visible text, and only the first matching kind is handled.
        if (auto* label = qobject_cast<QLabel*>(child)) {
            if (auto text = Translated(label->text())) label->setText(*text);
        } else if (auto* button = qobject_cast<QAbstractButton*>(child)) {
            if (auto text = Translated(button->text())) button->setText(*text);
        } else if (auto* group = qobject_cast<QGroupBox*>(child)) {
            if (auto text = Translated(group->title())) group->setTitle(*text);
        } else if (auto* tabs = qobject_cast<QTabWidget*>(child)) {
            for (int i = 0; i < tabs->count(); ++i)
                if (auto text = Translated(tabs->tabText(i))) tabs->setTabText(i, *text);
        }
        // The accessible name is checked for every widget, whatever its kind.
        if (auto name = Translated(child->accessibleName())) child->setAccessibleName(*name);
    }
    if (auto title = Translated(dialog->windowTitle())) dialog->setWindowTitle(*title);
}

void TranslateMenu(QMenu* menu) {
    if (menu == nullptr) return;
    if (auto title = Translated(menu->title())) menu->setTitle(*title);
    TranslateActions(menu->actions());
}

// A menu bar has no title of its own, so only its actions and their menus are translated.
void TranslateMenu(QMenuBar* menu_bar) {
    if (menu_bar == nullptr) return;
    TranslateActions(menu_bar->actions());
}

}  // namespace lumen::text
