/*
 * Shows update download progress in a modeless dialog, and asks whether to install. Cancel, Escape
 * and the window's close button all lead to reject. reject only calls the caller's cancel callback
 * and does not close the dialog. QtProgressWindow owns the dialog, forwards progress to it and
 * deletes it when destroyed. QtUpdaterDialogs creates it over the main window and returns it
 * wrapped in that owner.
 */
#include "ui/updater/update_progress_dialog.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/text_table.h"
#include "ui/kit/qt_text.h"
#include "ui/translate_widgets.h"

namespace lumen::updater {

using kit::Q;

UpdateProgressDialog::UpdateProgressDialog(std::function<void()> cancel, QWidget* parent)
    : QDialog(parent), cancel_(std::move(cancel)) {
    setObjectName("updateProgressDialog");
    // These texts are English; TranslateDialog below translates them all in one pass.
    setWindowTitle("Downloading Update");
    setModal(false);
    resize(380, 120);

    auto* layout = new QVBoxLayout(this);
    bar_ = new QProgressBar(this);
    bar_->setObjectName("updateProgress");
    bar_->setRange(0, 100);
    bar_->setValue(0);
    bar_->setAccessibleName("Downloading Update");
    layout->addWidget(bar_);
    status_ = new QLabel("Preparing download...", this);
    status_->setObjectName("updateStatus");
    layout->addWidget(status_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_button_ = new QPushButton("Cancel", this);
    cancel_button_->setObjectName("cancelButton");
    // Not auto-default, so Enter does not press Cancel even while it has the focus.
    cancel_button_->setAutoDefault(false);
    buttons->addWidget(cancel_button_);
    layout->addLayout(buttons);
    connect(cancel_button_, &QPushButton::clicked, this, [this] { reject(); });

    text::TranslateDialog(this);
    // Set after translation, so the description carries the translated status text.
    bar_->setAccessibleDescription(status_->text());
    cancel_button_->setFocus();
}

void UpdateProgressDialog::ShowProgress(int percent, const QString& status) {
    // The bar is written only when the percentage changed. The status and description are written
    // on every call.
    if (bar_->value() != percent) bar_->setValue(percent);
    status_->setText(status);
    // The description follows the status, so a screen reader hears it together with the bar.
    bar_->setAccessibleDescription(status);
}

void UpdateProgressDialog::reject() {
    // QDialog::reject is not called, so the dialog stays open until its owner deletes it. An empty
    // callback makes Cancel do nothing.
    if (cancel_) cancel_();
}

void UpdateProgressDialog::closeEvent(QCloseEvent* event) {
    // The close is ignored so the window stays open, and it is treated as Cancel instead.
    event->ignore();
    reject();
}

QtProgressWindow::~QtProgressWindow() {
    // The dialog is owned through this raw pointer. Deleting it also removes the window.
    delete dialog_;
}

void QtProgressWindow::ShowProgress(int percent, const std::string& status) {
    // With no dialog, the update is dropped.
    if (dialog_) dialog_->ShowProgress(percent, Q(status));
}

bool QtUpdaterDialogs::AskToInstall(const std::string& title, const std::string& text) {
    QMessageBox box(main_window_);
    box.setObjectName("updateQuestion");
    box.setWindowTitle(Q(title));
    box.setText(Q(text));
    box.setIcon(QMessageBox::Information);
    QPushButton* yes = box.addButton(Q(text::LookUpText("BTN_YES")), QMessageBox::YesRole);
    QPushButton* no = box.addButton(Q(text::LookUpText("BTN_NO")), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    box.exec();
    // Any way of closing other than pressing Yes returns false, including Escape, which presses
    // No.
    return box.clickedButton() == yes;
}

std::unique_ptr<ProgressWindow> QtUpdaterDialogs::OpenProgressWindow(std::function<void()> cancel) {
    // Parented to the main window for placement, but deleted by the returned QtProgressWindow.
    auto* dialog = new UpdateProgressDialog(std::move(cancel), main_window_);
    // Raised and activated so the modeless window comes to the front and has the focus.
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return std::make_unique<QtProgressWindow>(dialog);
}

}  // namespace lumen::updater
