// "Downloading Update": the modeless window of the update download. A progress bar the screen
// reader can read, a status line and Cancel. Cancel, Escape and closing the window all ask the
// download to stop; the window stays until the download has ended and the updater closes it.
#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>

#include "updater/updater_dialogs.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace lumen::updater {

class UpdateProgressDialog : public QDialog {
    Q_OBJECT
public:
    UpdateProgressDialog(std::function<void()> cancel, QWidget* parent = nullptr);

    void ShowProgress(int percent, const QString& status);
    QProgressBar* Bar() const { return bar_; }
    QLabel* Status() const { return status_; }
    QPushButton* CancelButton() const { return cancel_button_; }

public slots:
    void reject() override;  // Escape: cancels, does not close

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::function<void()> cancel_;
    QProgressBar* bar_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* cancel_button_ = nullptr;
};

// The window as the updater owns it: destroying it closes the window.
class QtProgressWindow : public ProgressWindow {
public:
    explicit QtProgressWindow(UpdateProgressDialog* dialog) : dialog_(dialog) {}
    ~QtProgressWindow() override;
    void ShowProgress(int percent, const std::string& status) override;

private:
    QPointer<UpdateProgressDialog> dialog_;  // gone already when its parent went first
};

// The question and the progress window over the main window.
class QtUpdaterDialogs : public UpdaterDialogs {
public:
    explicit QtUpdaterDialogs(QWidget* main_window) : main_window_(main_window) {}
    bool AskToInstall(const std::string& title, const std::string& text) override;
    std::unique_ptr<ProgressWindow> OpenProgressWindow(std::function<void()> cancel) override;

private:
    QWidget* main_window_;
};

}  // namespace lumen::updater
