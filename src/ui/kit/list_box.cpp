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
    // Every line is one line of text: the view need not measure each of a long list.
    setUniformItemSizes(true);
    connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        if (on_activate_) on_activate_(row(item));
    });
}

void ListBox::SetLines(const std::vector<std::string>& lines) {
    DropLineKeptForReader();
    const int wanted = static_cast<int>(lines.size());
    if (count() > wanted) DeleteRows(wanted, count() - wanted);
    if (count() < wanted) InsertEmptyRows(count(), wanted - count());
    RenameLines(lines);
}

void ListBox::RenameLines(const std::vector<std::string>& lines) {
    // One change for the whole range rather than one per line: a long list renumbered after a
    // removal would otherwise send the view (and the screen reader) a change per line.
    int first = -1, last = -1;
    {
        const QSignalBlocker quiet(model());
        for (size_t i = 0; i < lines.size(); ++i) {
            QListWidgetItem* line = item(static_cast<int>(i));
            const QString text = Q(lines[i]);
            bool changed = false;
            if (line->text() != text) {
                line->setText(text);
                changed = true;
            }
            if (line->data(Qt::AccessibleTextRole).isValid()) {
                line->setData(Qt::AccessibleTextRole, QVariant());
                changed = true;
            }
            if (!changed) continue;
            if (first < 0) first = static_cast<int>(i);
            last = static_cast<int>(i);
        }
    }
    if (first >= 0) emit model()->dataChanged(model()->index(first, 0), model()->index(last, 0));
}

void ListBox::DeleteRow(int row) {
    DeleteRows(row, 1);
}

void ListBox::DeleteRows(int first, int rows) {
    if (rows <= 0) return;
    if (told_item_ != nullptr) {
        const int told = row(told_item_);
        if (told >= first && told < first + rows) told_item_ = nullptr;
    }
    model()->removeRows(first, rows);
}

void ListBox::InsertEmptyRows(int at, int rows) {
    if (rows <= 0) return;
    QStringList empty;
    empty.reserve(rows);
    for (int i = 0; i < rows; ++i) empty << QString();
    insertItems(at, empty);
}

void ListBox::ShowLinesAfterRemoval(const std::vector<std::string>& lines, int next) {
    DropLineKeptForReader();
    // The removed lines were the selection: dropping it first spares the selection model
    // following every removed range.
    {
        const QSignalBlocker quiet(selectionModel());
        selectionModel()->clearSelection();
    }
    QListWidgetItem* heard = QAccessible::isActive() && hasFocus() ? currentItem() : nullptr;
    if (heard == nullptr || next < 0) {
        SetLines(lines);
        SetCurrent(next);
        return;
    }
    // Items are interchangeable (every text is rewritten): make `heard` the item after the
    // last line, and the items before it the lines.
    const int wanted = static_cast<int>(lines.size());
    DeleteRows(row(heard) + 1, count() - row(heard) - 1);
    if (row(heard) > wanted) DeleteRows(wanted, row(heard) - wanted);
    if (row(heard) < wanted) InsertEmptyRows(row(heard), wanted - row(heard));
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
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(lines.size()));
    for (const std::string& line : lines) texts << Q(line);
    insertItems(at, texts);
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
    // Runs of neighbouring rows become one range each, selected in one go.
    QItemSelection selection;
    std::vector<int> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 0; i < sorted.size();) {
        size_t end = i + 1;
        while (end < sorted.size() && sorted[end] == sorted[end - 1] + 1) ++end;
        const int top = std::max(sorted[i], 0), bottom = std::min(sorted[end - 1], count() - 1);
        if (top <= bottom) selection.select(model()->index(top, 0), model()->index(bottom, 0));
        i = end;
    }
    selectionModel()->select(selection, QItemSelectionModel::Select);
}

std::vector<int> ListBox::SelectedRows() const {
    std::vector<int> rows;
    for (const QItemSelectionRange& range : selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row) rows.push_back(row);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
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
