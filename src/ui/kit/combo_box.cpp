/*
 * A QComboBox subclass that gives screen readers a fuller view of the box and speaks a changed
 * choice itself. The first ComboBox made installs an accessibility factory that answers with
 * ComboBoxAccessible for this class. That object names the box by its accessible name, reports
 * expanded or collapsed from the pop-up view, and exposes the current text as read-only text.
 * keyPressEvent compares the index and the pop-up before and after Qt's own handling to decide
 * when to speak.
 */
#include "ui/kit/combo_box.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QKeyEvent>

#include "speech/speech_queue.h"
#include "ui/kit/qt_text.h"

namespace lumen::kit {

namespace {

// The combo box as the screen reader sees it: named by its label, its current text readable
// through the text interface (Orca reads a combo box's value from there when it finds no
// selected child).
class ComboBoxAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit ComboBoxAccessible(QComboBox* combo)
        : QAccessibleWidget(combo, QAccessible::ComboBox) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        // Only the text interface is added; every other interface comes from QAccessibleWidget.
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) return Combo()->accessibleName();
        if (kind == QAccessible::Value) return Combo()->currentText();
        return QAccessibleWidget::text(kind);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        // The expanded state follows the pop-up list's visibility, and collapsed is always its
        // opposite.
        state.expanded = Combo()->view()->isVisible();
        state.collapsed = !state.expanded;
        return state;
    }

    // The text interface, over the current text (read-only, no caret, no selection).
    QString text(int start, int end) const override {
        // The offsets follow QString::mid: for "Play", a start of 1 and an end of 3 give "la".
        return Combo()->currentText().mid(start, end - start);
    }
    int characterCount() const override { return static_cast<int>(Combo()->currentText().size()); }
    // There is no selection and no caret, so each query answers with an empty range or 0.
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return {}; }
    // -1 means that no character lies at any point.
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* start, int* end) const override {
        *start = *end = 0;
        return {};
    }

private:
    QComboBox* Combo() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* MakeComboBoxAccessible(const QString& class_name, QObject* object) {
    // Only the class name of ComboBox matches, so a plain QComboBox keeps the interface Qt gives
    // it.
    if (class_name == QLatin1String(ComboBox::staticMetaObject.className()))
        return new ComboBoxAccessible(static_cast<QComboBox*>(object));
    return nullptr;
}

}  // namespace

ComboBox::ComboBox(QWidget* parent, const QString& object_name, const QString& accessible_name)
    : QComboBox(parent) {
    // The function-local static runs the lambda once per process, on the first ComboBox made, so
    // the factory is installed only once.
    static const bool installed = [] {
        QAccessible::installFactory(MakeComboBoxAccessible);
        return true;
    }();
    (void)installed;
    setObjectName(object_name);
    setAccessibleName(accessible_name);
}

void ComboBox::keyPressEvent(QKeyEvent* event) {
    const int before = currentIndex();
    const bool was_closed = !view()->isVisible();
    QComboBox::keyPressEvent(event);
    // The box speaks only when the list was closed both before and after the key, the index moved,
    // and the box has the focus. Arrowing through a closed box speaks each new item, while a move
    // inside the open list is not spoken here.
    if (was_closed && !view()->isVisible() && currentIndex() != before && hasFocus())
        speech::speak(Utf8(currentText()), true);
}

}  // namespace lumen::kit
