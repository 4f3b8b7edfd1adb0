#include "ui/kit/list_box.h"

#include <QAccessible>
#include <QKeyEvent>
#include <algorithm>

#include "ui/kit/qt_text.h"

namespace lumen::kit {

namespace {

// What the screen reader says for a line.
QString SpokenText(const QListWidgetItem* line) {
    const QVariant spoken = line->data(Qt::AccessibleTextRole);
    return spoken.isValid() ? spoken.toString() : line->text();
}

}  // namespace

ListBox::ListBox(QWidget* parent, const QString& object_name, const QString& accessible_name)
    : QListWidget(parent) {
    setObjectName(object_name);
    setAccessibleName(accessible_name);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        if (on_activate_) on_activate_(row(item));
    });
}

void ListBox::SetLines(const std::vector<std::string>& lines) {
    DropLineKeptForReader();
    const int wanted = static_cast<int>(lines.size());
    while (count() > wanted) DeleteRow(count() - 1);
    while (count() < wanted) addItem(QString());
    RenameLines(lines);
}

void ListBox::RenameLines(const std::vector<std::string>& lines) {
    for (size_t i = 0; i < lines.size(); ++i) {
        QListWidgetItem* line = item(static_cast<int>(i));
        const QString text = Q(lines[i]);
        if (line->text() != text) line->setText(text);
        if (line->data(Qt::AccessibleTextRole).isValid())
            line->setData(Qt::AccessibleTextRole, QVariant());
    }
}

void ListBox::DeleteRow(int row) {
    QListWidgetItem* line = takeItem(row);
    if (line == told_item_) told_item_ = nullptr;
    delete line;
}

void ListBox::ShowLinesAfterRemoval(const std::vector<std::string>& lines, int next) {
    DropLineKeptForReader();
    QListWidgetItem* heard = QAccessible::isActive() && hasFocus() ? currentItem() : nullptr;
    if (heard == nullptr || next < 0) {
        SetLines(lines);
        SetCurrent(next);
        return;
    }
    // Items are interchangeable (every text is rewritten): make `heard` the item after the
    // last line, and the items before it the lines.
    const int wanted = static_cast<int>(lines.size());
    while (count() > row(heard) + 1) DeleteRow(count() - 1);
    while (row(heard) > wanted) DeleteRow(row(heard) - 1);
    while (row(heard) < wanted) insertItem(row(heard), QString());
    RenameLines(lines);
    SetCurrent(next);
    heard->setHidden(true);
    kept_for_reader_ = heard;
    // Orca handles the move within tens of milliseconds; the hidden line also goes at the next
    // key or change in the list.
    if (drop_timer_ == nullptr) {
        drop_timer_ = new QTimer(this);
        drop_timer_->setSingleShot(true);
        connect(drop_timer_, &QTimer::timeout, this, &ListBox::DropLineKeptForReader);
    }
    drop_timer_->start(2000);
}

void ListBox::DropLineKeptForReader() {
    if (kept_for_reader_ == nullptr) return;
    QListWidgetItem* line = kept_for_reader_;
    kept_for_reader_ = nullptr;
    DeleteRow(row(line));
}

void ListBox::InsertLines(int at, const std::vector<std::string>& lines) {
    DropLineKeptForReader();
    at = std::clamp(at, 0, count());
    for (const std::string& line : lines) insertItem(at++, Q(line));
}

void ListBox::SetSpokenText(int row, const QString& text) {
    if (QListWidgetItem* line = item(row)) line->setData(Qt::AccessibleTextRole, text);
}

void ListBox::SetCurrent(int row) {
    if (row < 0 || row >= count()) {
        clearSelection();
        return;
    }
    setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    scrollToItem(item(row));
    AnnounceCurrent();
}

void ListBox::SelectRows(const std::vector<int>& rows, int focused) {
    clearSelection();
    SetCurrent(focused);
    for (int line : rows)
        if (QListWidgetItem* entry = item(line)) entry->setSelected(true);
}

std::vector<int> ListBox::SelectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedIndexes())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void ListBox::OnActivate(std::function<void(int row)> handler) {
    on_activate_ = std::move(handler);
}

void ListBox::OnKey(int key, Qt::KeyboardModifiers modifiers, std::function<bool()> handler) {
    keys_.push_back({key, modifiers, std::move(handler)});
}

void ListBox::AnnounceCurrent() {
    const QListWidgetItem* line = currentItem();
    if (line == nullptr || !hasFocus()) return;
    if (line == told_item_ && SpokenText(line) == told_text_) return;
    SendToScreenReader(line == told_item_ ? QAccessible::NameChanged : QAccessible::Focus,
                       currentRow());
    told_item_ = line;
    told_text_ = SpokenText(line);
}

void ListBox::SendToScreenReader(QAccessible::Event kind, int row) {
    if (!QAccessible::isActive()) return;
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(this);
    QAccessibleTableInterface* table = list != nullptr ? list->tableInterface() : nullptr;
    QAccessibleInterface* cell = table != nullptr ? table->cellAt(row, 0) : nullptr;
    if (cell == nullptr) return;
    QAccessibleEvent event(this, kind);
    event.setChild(list->indexOfChild(cell));
    QAccessible::updateAccessibility(&event);
}

void ListBox::keyPressEvent(QKeyEvent* event) {
    DropLineKeptForReader();
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    for (const KeyHandler& entry : keys_) {
        if (entry.key == event->key() && entry.modifiers == modifiers && entry.handler()) {
            event->accept();
            return;
        }
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && on_activate_) {
        if (currentRow() >= 0) on_activate_(currentRow());
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

void ListBox::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // The view tells the screen reader of a new current line itself while it has the focus.
    QListWidget::currentChanged(current, previous);
    if (!hasFocus()) return;
    told_item_ = currentItem();
    told_text_ = told_item_ != nullptr ? SpokenText(told_item_) : QString();
}

void ListBox::focusOutEvent(QFocusEvent* event) {
    DropLineKeptForReader();
    QListWidget::focusOutEvent(event);
}

void ListBox::focusInEvent(QFocusEvent* event) {
    QListWidget::focusInEvent(event);
    // A line the view made current on its own is not selected; a screen reader says "not
    // selected" or nothing of it.
    if (count() > 0 && (currentRow() < 0 || selectionModel()->selectedIndexes().isEmpty()))
        setCurrentRow(std::max(currentRow(), 0), QItemSelectionModel::ClearAndSelect);
    // The screen reader hears of the list itself once this returns, after any line the view
    // told it about; the line is told again after that, so that the line is what it reads.
    told_item_ = nullptr;
    QMetaObject::invokeMethod(this, &ListBox::AnnounceCurrent, Qt::QueuedConnection);
}

}  // namespace lumen::kit
