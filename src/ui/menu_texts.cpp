/*
 * Stores each menu item's or menu's text-table key as a Qt property, so its text can be looked up
 * again whenever the language changes. An item shows the translated part before the tab and takes
 * its shortcut from the English part after it; a menu title is looked up whole. Translation walks
 * a menu bar's menus and their submenus recursively.
 */
#include "ui/menu_texts.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QVariant>

#include "base/text_table.h"

namespace lumen {

namespace {

constexpr const char* kTextKey = "lumenTextKey";

// "Text\tKey" split in two ("Key" empty when there is no tab).
struct MenuText {
    QString text;
    QString key;
};
MenuText SplitMenuText(const QString& text) {
    const qsizetype tab = text.indexOf('\t');
    // No tab means the whole text is the label and the key is empty.
    if (tab < 0) return {text, {}};
    return {text.left(tab), text.mid(tab + 1)};
}

void ApplyItemText(QAction* action) {
    const QByteArray key = action->property(kTextKey).toByteArray();
    // Items never given a key, such as those added with a plain text, keep their text as it is.
    if (key.isEmpty()) return;
    const MenuText shown = SplitMenuText(QString::fromStdString(text::LookUpText(key.constData())));
    action->setText(shown.text);
    // The key itself comes from the English text: translated key names ("Espace") are not
    // key names Qt knows.
    const QString english_key = SplitMenuText(QString::fromUtf8(key)).key;
    // An English text without a tab clears any earlier shortcut. For example, "&Open...\tCtrl+O"
    // takes its label from the translation and Ctrl+O from the English.
    action->setShortcut(english_key.isEmpty()
                            ? QKeySequence()
                            : QKeySequence::fromString(english_key, QKeySequence::PortableText));
    // Widget context confines the shortcut to a focused associated widget, so it cannot act
    // window-wide.
    action->setShortcutContext(Qt::WidgetShortcut);
}

void ApplyTitle(QMenu* menu) {
    const QByteArray key = menu->property(kTextKey).toByteArray();
    if (key.isEmpty()) return;
    menu->setTitle(QString::fromStdString(text::LookUpText(key.constData())));
}

void TranslateActions(const QList<QAction*>& actions) {
    for (QAction* action : actions) {
        // Separators carry no text; a submenu's action is translated through its menu, title
        // included.
        if (action->isSeparator()) continue;
        if (QMenu* submenu = action->menu())
            TranslateMenuTexts(submenu);
        else
            ApplyItemText(action);
    }
}

}  // namespace

void SetMenuItemText(QAction* action, const char* key) {
    action->setProperty(kTextKey, QByteArray(key));
    ApplyItemText(action);
}

void SetMenuTitle(QMenu* menu, const char* key) {
    menu->setProperty(kTextKey, QByteArray(key));
    ApplyTitle(menu);
}

void TranslateMenuTexts(QMenuBar* menu_bar) {
    if (menu_bar != nullptr) TranslateActions(menu_bar->actions());
}

void TranslateMenuTexts(QMenu* menu) {
    if (menu == nullptr) return;
    ApplyTitle(menu);
    TranslateActions(menu->actions());
}

}  // namespace lumen
