/*
 * Provides the UI port with modal Qt dialogs: message boxes, a yes/no question and file and folder
 * pickers. Each dialog is parented by Owner, and its button labels come from the text table, so
 * they follow the current language.
 */
#include "app/qt_ui_port.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "app/text_table.h"

namespace lumen {

namespace {
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}
}  // namespace

// Returns the application's active window, so a box opened from a dialog stacks above that dialog;
// when no window of the application is active, the main window is used.
QWidget* QtUiPort::Owner() const {
    QWidget* active = QApplication::activeWindow();
    return active != nullptr ? active : main_window_;
}

void QtUiPort::ShowMessage(const std::string& title, const std::string& text, MessageIcon icon) {
    QMessageBox box(Owner());
    box.setWindowTitle(Q(title));
    box.setText(Q(text));
    // kError maps to Critical, kWarning to Warning, and any other icon to Information.
    box.setIcon(icon == MessageIcon::kError     ? QMessageBox::Critical
                : icon == MessageIcon::kWarning ? QMessageBox::Warning
                                                : QMessageBox::Information);
    box.addButton(Q(text::LookUpText("BTN_OK")), QMessageBox::AcceptRole);
    box.exec();
}

// Yes is the default button, so Enter answers yes; No, or closing the box any other way, leaves
// clickedButton different from yes and returns false.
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

// Each filter string is passed as a Qt name filter. A cancelled dialog returns an empty vector,
// and single-file mode returns at most one path.
std::vector<std::string> QtUiPort::ChooseFilesToOpen(const std::string& title,
                                                     const std::vector<std::string>& filters,
                                                     bool multiple) {
    QStringList filter_list;
    for (const auto& f : filters) filter_list << Q(f);
    QFileDialog dialog(Owner(), Q(title));
    dialog.setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog.setNameFilters(filter_list);
    std::vector<std::string> chosen;
    if (dialog.exec() == QDialog::Accepted)
        for (const QString& file : dialog.selectedFiles()) chosen.push_back(file.toStdString());
    return chosen;
}

// Returns an empty string when the user cancels, because getExistingDirectory then returns an
// empty QString.
std::string QtUiPort::ChooseFolder(const std::string& title) {
    return QFileDialog::getExistingDirectory(Owner(), Q(title)).toStdString();
}

}  // namespace lumen
