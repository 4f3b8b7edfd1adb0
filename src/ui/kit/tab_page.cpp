#include "ui/kit/tab_page.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QStackedWidget>
#include <QTabWidget>

#include <mutex>

#include "ui/kit/qt_text.h"

namespace lumen::kit {

namespace {

// The pages' stack inside the tabs, with the shown page as its one child. An unnamed split pane
// to the screen reader: a layout part it never announces (a stack would be "layered pane"), and
// one whose labels it leaves out of the dialog's own text as the dialog opens, so the page's hint
// is read once, with the page's name, and not a second time with the dialog's.
class PageStackAccessible : public QAccessibleWidget {
public:
    explicit PageStackAccessible(QStackedWidget* stack)
        : QAccessibleWidget(stack, QAccessible::Splitter) {}
    int childCount() const override { return Current() != nullptr ? 1 : 0; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 && Current() != nullptr ? QAccessible::queryAccessibleInterface(Current())
                                                  : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child != nullptr && Current() != nullptr && child->object() == Current() ? 0 : -1;
    }

private:
    QWidget* Current() const { return static_cast<QStackedWidget*>(widget())->currentWidget(); }
};

// A plain widget is a layout filler to a screen reader, which skips it; a page is a group.
QAccessibleInterface* PageAccessible(const QString&, QObject* object) {
    if (auto* page = qobject_cast<TabPage*>(object))
        return new QAccessibleWidget(page, QAccessible::Grouping);
    auto* stack = qobject_cast<QStackedWidget*>(object);
    if (stack != nullptr && qobject_cast<QTabWidget*>(stack->parent()) != nullptr)
        return new PageStackAccessible(stack);
    return nullptr;
}

}  // namespace

TabPage::TabPage(QWidget* parent, const QString& object_name, const QString& title)
    : QWidget(parent) {
    static std::once_flag factory_installed;
    std::call_once(factory_installed, [] { QAccessible::installFactory(&PageAccessible); });
    setObjectName(object_name);
    setAccessibleName(WithoutMnemonic(title));
}

}  // namespace lumen::kit
