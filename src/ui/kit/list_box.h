// A list box as a screen reader needs it: a name of its own (item views take none from their
// label), a current line whenever it has lines, and that line told to the screen reader each
// time the list gets the focus or the line changes, so "where am I" is always answered.
#pragma once

#include <QAccessible>
#include <QListWidget>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

namespace lumen::kit {

class ListBox : public QListWidget {
    Q_OBJECT
public:
    // `accessible_name` is already in the interface language.
    ListBox(QWidget* parent, const QString& object_name, const QString& accessible_name);

    // Shows `lines`, reusing the items already there, so the screen reader hears of changed
    // lines rather than of a whole new list.
    void SetLines(const std::vector<std::string>& lines);
    // After lines were removed: shows `lines` with `next` current, which the screen reader
    // hears. The line the screen reader was on must outlive the moment it moves on (Orca reads
    // the whole dialog again when the line it was on is gone) and must not be the next line
    // (Orca says nothing on a renamed line), so it stays a moment after the last line, hidden.
    void ShowLinesAfterRemoval(const std::vector<std::string>& lines, int next);
    // The lines shown (without a hidden line kept for the screen reader).
    int LineCount() const { return count() - (kept_for_reader_ != nullptr ? 1 : 0); }
    // Inserts `lines` before row `at` (at the end when `at` is past it).
    void InsertLines(int at, const std::vector<std::string>& lines);
    // What a screen reader says for `row` when the shown text would read badly.
    void SetSpokenText(int row, const QString& text);

    // Makes `row` the current line, alone selected, and tells the screen reader when the list
    // has the focus. Out-of-range rows clear the selection.
    void SetCurrent(int row);
    // Selects `rows` with `focused` as the current line (lists with extended selection).
    void SelectRows(const std::vector<int>& rows, int focused);
    // The selected rows, ascending.
    std::vector<int> SelectedRows() const;

    // Enter and double click on a line. The list keeps Enter for itself, so the dialog's
    // default button is not pressed as well.
    void OnActivate(std::function<void(int row)> handler);
    // A key of the list's own (Delete, Ctrl+C, Alt+Up...), with exactly these modifiers; the
    // handler returns whether it used the key. Escape is never taken: it closes the dialog.
    void OnKey(int key, Qt::KeyboardModifiers modifiers, std::function<bool()> handler);

    // Tells the screen reader, when the list has the focus, what it does not know yet: a focus
    // event for a current line it is not on, or the new text of the line it is on.
    void AnnounceCurrent();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    struct KeyHandler {
        int key;
        Qt::KeyboardModifiers modifiers;
        std::function<bool()> handler;
    };
    void DeleteRow(int row);
    void DeleteRows(int first, int rows);
    void InsertEmptyRows(int at, int rows);
    void RenameLines(const std::vector<std::string>& lines);
    void DropLineKeptForReader();
    void SendToScreenReader(QAccessible::Event kind, int row);

    std::function<void(int)> on_activate_;
    std::vector<KeyHandler> keys_;
    // The line the screen reader was last told about, and the text it was told.
    const QListWidgetItem* told_item_ = nullptr;
    QString told_text_;
    // The hidden last line of ShowLinesAfterRemoval, and when it goes.
    QListWidgetItem* kept_for_reader_ = nullptr;
    QTimer* drop_timer_ = nullptr;
};

}  // namespace lumen::kit
