#include "ui/qt_ui_port.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "base/text_table.h"
#include "ui/accessible_menu.h"
#include "ui/playback/bookmarks_dialog.h"
#include "ui/playlist/playlist_dialog.h"
#include "ui/radio/song_history_dialog.h"

namespace lumen {

namespace {
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}
}  // namespace

QWidget* QtUiPort::Owner() const {
    QWidget* active = QApplication::activeWindow();
    return active != nullptr ? active : main_window_;
}

void QtUiPort::ShowMessage(const std::string& title, const std::string& text, MessageIcon icon) {
    QMessageBox box(Owner());
    box.setWindowTitle(Q(title));
    box.setText(Q(text));
    box.setIcon(icon == MessageIcon::kError     ? QMessageBox::Critical
                : icon == MessageIcon::kWarning ? QMessageBox::Warning
                                                : QMessageBox::Information);
    box.addButton(Q(text::LookUpText("BTN_OK")), QMessageBox::AcceptRole);
    box.exec();
}

bool QtUiPort::AskYesNo(const std::string& title, const std::string& text) {
    QMessageBox box(Owner());
    box.setWindowTitle(Q(title));
    box.setText(Q(text));
    box.setIcon(QMessageBox::Question);
    QPushButton* yes = box.addButton(Q(text::LookUpText("BTN_YES")), QMessageBox::YesRole);
    box.addButton(Q(text::LookUpText("BTN_NO")), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.exec();
    return box.clickedButton() == yes;
}

namespace {

// Closes a read-only text window on Enter as well as Escape.
class CloseOnEnter : public QObject {
public:
    explicit CloseOnEnter(QDialog* dialog) : QObject(dialog), dialog_(dialog) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
        dialog_->accept();
        return true;
    }

private:
    QDialog* dialog_;
};

}  // namespace

std::optional<std::string> QtUiPort::AskText(const std::string& object_name,
                                             const std::string& title, const std::string& label,
                                             const std::string& initial) {
    QDialog dialog(Owner());
    dialog.setObjectName(Q(object_name));
    dialog.setWindowTitle(Q(title));
    auto* layout = new QVBoxLayout(&dialog);
    auto* caption = new QLabel(Q(label), &dialog);
    auto* edit = new QLineEdit(Q(initial), &dialog);
    edit->setObjectName("edit");
    edit->setMaxLength(2047);
    caption->setBuddy(edit);
    edit->setAccessibleName(caption->text().remove('&'));
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(Q(text::LookUpText("BTN_OK")), QDialogButtonBox::AcceptRole)
        ->setDefault(true);
    buttons->addButton(Q(text::LookUpText("BTN_CANCEL")), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(caption);
    layout->addWidget(edit);
    layout->addWidget(buttons);
    edit->selectAll();
    edit->setFocus();
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return edit->text().toStdString();
}

void QtUiPort::ShowTextWindow(const std::string& caption, const std::string& text) {
    QDialog dialog(Owner());
    dialog.setObjectName("trackInfoWindow");
    dialog.setWindowTitle(Q(caption));
    auto* layout = new QVBoxLayout(&dialog);
    auto* view = new QPlainTextEdit(Q(text), &dialog);
    view->setReadOnly(true);
    view->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    view->setAccessibleName(Q(caption));
    view->installEventFilter(new CloseOnEnter(&dialog));
    layout->addWidget(view);
    view->selectAll();
    view->setFocus();
    dialog.exec();
}

int QtUiPort::ShowPopupMenu(const std::vector<PopupMenuItem>& items) {
    AccessibleMenu menu(Owner());
    // A list with a checked item is a choice: every item shows its state, and the menu opens
    // on the one in force, as a list opens on its current entry.
    const bool choice =
        std::any_of(items.begin(), items.end(), [](const PopupMenuItem& i) { return i.checked; });
    QAction* current = nullptr;
    for (const PopupMenuItem& item : items) {
        QAction* action = menu.addAction(Q(item.text));
        action->setData(item.command);
        action->setCheckable(choice);
        action->setChecked(item.checked);
        if (item.checked && current == nullptr) current = action;
    }
    if (current != nullptr) menu.setActiveAction(current);
    QAction* chosen = menu.exec(QCursor::pos(), current);
    return chosen != nullptr ? chosen->data().toInt() : 0;
}

ClipboardData QtUiPort::ReadClipboard() {
    ClipboardData data;
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    if (mime == nullptr) return data;
    if (mime->hasUrls())
        for (const QUrl& url : mime->urls())
            if (url.isLocalFile()) data.files.push_back(url.toLocalFile().toStdString());
    if (mime->hasText()) data.text = mime->text().toStdString();
    return data;
}

void QtUiPort::OpenDialog(DialogId dialog) {
    switch (dialog) {
        case DialogId::kBookmarks:
            store::ShowBookmarks(main_window_);
            break;
        case DialogId::kPlaylistManager:
            playlist::ShowPlaylistManager(main_window_, *this);
            break;
        case DialogId::kSongHistory: {
            radio::SongHistoryDialog history(*this, main_window_);
            history.exec();
            break;
        }
    }
}

std::vector<std::string> QtUiPort::ChooseFilesToOpen(const std::string& title,
                                                     const std::vector<std::string>& filters,
                                                     bool multiple) {
    QStringList filter_list;
    for (const auto& f : filters) filter_list << Q(f);
    QFileDialog dialog(Owner(), Q(title));
    dialog.setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog.setNameFilters(filter_list);
    // The type list names the types; hundreds of patterns read aloud help nobody.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    std::vector<std::string> chosen;
    if (dialog.exec() == QDialog::Accepted)
        for (const QString& file : dialog.selectedFiles()) chosen.push_back(file.toStdString());
    return chosen;
}

std::string QtUiPort::ChooseFolder(const std::string& title) {
    return QFileDialog::getExistingDirectory(Owner(), Q(title)).toStdString();
}

}  // namespace lumen
