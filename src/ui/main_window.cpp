#include "ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "base/command_ids.h"
#include "base/text_table.h"
#include "playback/media_state.h"
#include "playlist/recent_files.h"
#include "shell/accelerators.h"
#include "shell/application.h"
#include "shell/menu_model.h"
#include "shell/status_text.h"
#include "speech/speech_queue.h"
#include "store/settings_file.h"
#include "ui/accelerator_keys.h"
#include "ui/accessible_menu.h"
#include "ui/kit/qt_text.h"
#include "ui/menu_texts.h"
#include "ui/translate_widgets.h"
#include "ui/video/video_surface_widget.h"
#include "ui/window_refresh.h"
#include "video/video_surface.h"

namespace lumen {

using kit::Q;

namespace {
constexpr const char* kNoTrayText =
    "No notification area on this desktop: the window stays in the window list.";
constexpr int kTimePartWidth = 200;
constexpr int kVolumePartWidth = 100;
}  // namespace

int KeyIdFromEvent(int qt_key, quint32 native_scan_code, Qt::KeyboardModifiers modifiers) {
    // Digits go by their key on the digit row, as the original accelerators do, so Shift+1 and
    // layouts that need Shift for digits still reach the right command. X11 key codes 10..19
    // are that row (1..9, 0).
    if (native_scan_code >= 10 && native_scan_code <= 19)
        return native_scan_code == 19 ? '0' : static_cast<int>('1' + native_scan_code - 10);
    if (qt_key >= Qt::Key_A && qt_key <= Qt::Key_Z) return 'A' + (qt_key - Qt::Key_A);
    if (qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9) return '0' + (qt_key - Qt::Key_0);
    if (modifiers & Qt::ShiftModifier) {
        // The shifted digit row of a US layout.
        static const std::pair<int, char> kShifted[] = {
            {Qt::Key_Exclam, '1'},    {Qt::Key_At, '2'},       {Qt::Key_NumberSign, '3'},
            {Qt::Key_Dollar, '4'},    {Qt::Key_Percent, '5'},  {Qt::Key_AsciiCircum, '6'},
            {Qt::Key_Ampersand, '7'}, {Qt::Key_Asterisk, '8'}, {Qt::Key_ParenLeft, '9'},
            {Qt::Key_ParenRight, '0'}};
        for (auto [key, digit] : kShifted)
            if (qt_key == key) return digit;
    }
    return NamedKeyId(qt_key);
}

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName("LumenplayerWindow");
    // No accessible name of its own: a window's accessible name is its title, so the screen
    // reader's read-title command and every return to the window say what plays.
    setWindowTitle("Lumenplayer");
    resize(500, 150);

    // The empty area that holds the keyboard focus. Nameless, so that coming back to the
    // window says its title once instead of a second name.
    auto* central = new QWidget(this);
    central->setObjectName("mainArea");
    central->setFocusPolicy(Qt::StrongFocus);
    setCentralWidget(central);
    central->setMouseTracking(true);
    setMouseTracking(true);
    // Kept for the video engine; shown only while a video plays, filling the space between
    // the menu bar and the status bar.
    video_surface_ = new VideoSurfaceWidget(this, central);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(video_surface_);

    QStatusBar* bar = statusBar();
    bar->setSizeGripEnabled(true);
    const int widths[3] = {kTimePartWidth, kVolumePartWidth, 0};
    for (int i = 0; i < 3; ++i) {
        status_parts_[i] = new QLabel(bar);
        status_parts_[i]->setObjectName(QString("statusPart%1").arg(i));
        if (widths[i] > 0) status_parts_[i]->setFixedWidth(widths[i]);
        bar->addWidget(status_parts_[i], widths[i] > 0 ? 0 : 1);
    }

    BuildMenus();
    qApp->installEventFilter(this);
    // Opening the next menu of the menu bar hands the focus to this window for a moment (the
    // previous menu's window closes after the next one opened), and the screen reader follows
    // it here: point it back at the open menu's current item.
    // A pop-up menu opened from a key (the output devices, A) takes the focus window itself
    // just after its first item got the focus, and the screen reader goes to a window too.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focused) {
        QWidget* popup = QApplication::activePopupWidget();
        if (focused == nullptr) return;
        if (focused == windowHandle() || (popup != nullptr && focused == popup->windowHandle()))
            PointReaderBackAtOpenMenu();
    });
}

void MainWindow::PointReaderBackAtOpenMenu() {
    if (auto* menu = qobject_cast<AccessibleMenu*>(QApplication::activePopupWidget()))
        QTimer::singleShot(0, menu, [menu] { menu->AnnounceActiveItem(); });
}

MainWindow::~MainWindow() {
    if (video::Surface() == video_surface_) video::SetVideoSurface(nullptr);
    qApp->removeEventFilter(this);
}

void MainWindow::Attach(Application* application) {
    application_ = application;
    refresh_ = std::make_unique<WindowRefresh>(*this);
    video::SetVideoSurface(video_surface_);
    application_->switchboard().SetWaker(
        [this] { QMetaObject::invokeMethod(this, "ProcessPosted", Qt::QueuedConnection); });
    if (QAction* shuffle = ActionForCommand(cmd::kShuffle))
        shuffle->setChecked(store::AppSettings().shuffle);
}

void MainWindow::BuildMenus() {
    for (const MenuItem& top : MainMenu()) {
        auto* menu = new AccessibleMenu(menuBar());
        SetMenuTitle(menu, top.text);
        menuBar()->addMenu(menu);
        AddItems(menu, top.submenu);
    }
    // The recent files are listed afresh each time the File menu opens.
    QMenu* file_menu = menuBar()->actions().front()->menu();
    connect(file_menu, &QMenu::aboutToShow, this, [this] { RefreshRecentMenu(); });
}

void MainWindow::RefreshRecentMenu() {
    auto* recent = findChild<QMenu*>("recentFilesMenu");
    if (recent == nullptr) return;
    recent->clear();
    const std::vector<std::string> texts =
        playlist::RecentMenuTexts(store::AppSettings().recent_files);
    if (texts.empty()) {
        recent->addAction(Q(text::LookUpText("(Empty)")))->setEnabled(false);
        return;
    }
    for (size_t i = 0; i < texts.size(); ++i) {
        const int command = cmd::kRecentFirst + static_cast<int>(i);
        QAction* action = recent->addAction(Q(texts[i]));
        action->setObjectName(QString("command%1").arg(command));
        connect(action, &QAction::triggered, this, [this, command] {
            if (application_ != nullptr) application_->switchboard().Command(command);
        });
    }
}

void MainWindow::AddItems(QMenu* menu, const std::vector<MenuItem>& items) {
    for (const MenuItem& item : items) {
        if (item.text == nullptr) {
            menu->addSeparator();
        } else if (!item.submenu.empty()) {
            auto* submenu = new AccessibleMenu(menu);
            SetMenuTitle(submenu, item.text);
            menu->addMenu(submenu);
            if (item.object_name != nullptr) submenu->setObjectName(item.object_name);
            AddItems(submenu, item.submenu);
        } else {
            QAction* action = menu->addAction(QString());
            SetMenuItemText(action, item.text);
            action->setCheckable(item.checkable);
            if (item.command == 0) {
                action->setEnabled(false);
                continue;
            }
            const int command = item.command;
            action->setObjectName(QString("command%1").arg(command));
            actions_[command] = action;
            connect(action, &QAction::triggered, this, [this, command] {
                if (application_ != nullptr) application_->switchboard().Command(command);
            });
        }
    }
}

QAction* MainWindow::ActionForCommand(int command) const {
    auto found = actions_.find(command);
    return found == actions_.end() ? nullptr : found->second;
}

void MainWindow::TranslateMenus() {
    TranslateMenuTexts(menuBar());
    if (tray_menu_ != nullptr) text::TranslateMenu(tray_menu_);
}

void MainWindow::ProcessPosted() {
    if (application_ != nullptr) application_->switchboard().ProcessPosted();
}

void MainWindow::Post(int command) {
    if (application_ != nullptr) application_->switchboard().PostCommand(command);
}

bool MainWindow::IsMenuShortcut(const QKeyEvent* key_event) const {
    const QKeySequence pressed(key_event->keyCombination());
    for (const auto& [command, action] : actions_)
        if (!action->shortcut().isEmpty() && action->shortcut() == pressed) return true;
    return false;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::ShortcutOverride && widget != nullptr &&
        (widget->window() == this || qobject_cast<QMenu*>(widget->window()) != nullptr) &&
        IsMenuShortcut(static_cast<QKeyEvent*>(event))) {
        // The menu items' shortcuts are there to be shown and read; accepting the override
        // makes the key arrive as a key press, which the rules below dispatch.
        event->accept();
        return true;
    }
    if (event->type() != QEvent::KeyPress || application_ == nullptr)
        return QMainWindow::eventFilter(watched, event);
    auto* key_event = static_cast<QKeyEvent*>(event);
    // Any key pressed in one of our windows silences our speech, as the screen reader does with
    // its own (Ctrl alone is its "stop speech" key). Every press reaches its top-level QWindow
    // before the focused widget and its parents: counting it there counts it once. (Events
    // can't be told apart by address and time stamp: with a screen reader the accessibility
    // bridge re-posts each press as a fresh copy without a time stamp, often at the address of
    // the previous one.)
    if (watched->isWindowType()) speech::SilenceSpeech();
    // Accelerators act only while this window is the active one and no menu is in use; dialogs
    // are windows of their own and keep their keys.
    if (widget == nullptr || widget->window() != this || QApplication::activePopupWidget() ||
        menuBar()->hasFocus())
        return QMainWindow::eventFilter(watched, event);
    // F10 opens the menu bar, as on every desktop.
    if (key_event->key() == Qt::Key_F10 && key_event->modifiers() == Qt::NoModifier) {
        if (!menuBar()->actions().isEmpty())
            menuBar()->setActiveAction(menuBar()->actions().front());
        return true;
    }
    if (key_event->key() == Qt::Key_Escape && key_event->modifiers() == Qt::NoModifier &&
        video::IsFullScreen()) {
        application_->switchboard().Command(cmd::kFullscreen);
        return true;
    }
    int modifiers = 0;
    if (key_event->modifiers() & Qt::ControlModifier) modifiers |= kModCtrl;
    if (key_event->modifiers() & Qt::ShiftModifier) modifiers |= kModShift;
    if (key_event->modifiers() & Qt::AltModifier) modifiers |= kModAlt;
    int key = KeyIdFromEvent(key_event->key(), key_event->nativeScanCode(), key_event->modifiers());
    int command = key != 0 ? FindAccelerator(modifiers, key) : 0;
    if (command == 0) return QMainWindow::eventFilter(watched, event);
    application_->switchboard().Command(command);
    return true;
}

void MainWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && playback::Media().video_shown) {
        Post(cmd::kFullscreen);
        return;
    }
    QMainWindow::mouseDoubleClickEvent(event);
}

void MainWindow::contextMenuEvent(QContextMenuEvent* event) {
    if (!playback::Media().video_shown) return QMainWindow::contextMenuEvent(event);
    ShowVideoMenu(event->globalPos());
}

void MainWindow::ShowVideoMenu(const QPoint& where) {
    AccessibleMenu menu(this);
    menu.setObjectName("videoMenu");
    SetMenuTitle(&menu, "&Video");
    for (const MenuItem& item : VideoPopupMenu()) {
        if (item.text == nullptr) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(QString());
        SetMenuItemText(action, item.text);
        action->setData(item.command);
    }
    QAction* chosen = menu.exec(where);
    if (chosen != nullptr && application_ != nullptr)
        application_->switchboard().Command(chosen->data().toInt());
}

void MainWindow::mouseMoveEvent(QMouseEvent* event) {
    video::OnPointerMoved();
    QMainWindow::mouseMoveEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (application_ != nullptr) application_->switchboard().RunExitSequence();
    event->accept();
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !isMinimized() ||
        !store::AppSettings().minimize_to_tray)
        return;
    // Without a tray the minimised window is the way back: it stays.
    if (TrayHostExists())
        QTimer::singleShot(0, this, [this] { HideToTray(); });
    else
        TellNoTrayOnce();
}

bool MainWindow::TrayHostExists() const {
    // Qt asks the session bus for a StatusNotifier host and X11 for a system-tray selection.
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void MainWindow::TellNoTrayOnce() {
    if (told_no_tray_) return;
    told_no_tray_ = true;
    speech::speak(text::LookUpText(kNoTrayText), true);
}

void MainWindow::EnsureTrayIcon() {
    if (tray_icon_ != nullptr) return;
    tray_menu_ = new AccessibleMenu(this);
    tray_menu_->setObjectName("trayMenu");
    tray_menu_->setAccessibleName("Lumenplayer");
    for (const MenuItem& item : TrayMenu()) {
        if (item.text == nullptr) {
            tray_menu_->addSeparator();
            continue;
        }
        QAction* action = tray_menu_->addAction(Q(text::LookUpText(item.text)));
        const int command = item.command;
        connect(action, &QAction::triggered, this, [this, command] { Post(command); });
    }
    tray_icon_ = new QSystemTrayIcon(style()->standardIcon(QStyle::SP_MediaPlay), this);
    tray_icon_->setToolTip("Lumenplayer");
    tray_icon_->setContextMenu(tray_menu_);
    connect(tray_icon_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (application_ == nullptr) return;
                if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger)
                    application_->switchboard().PostMessage(msg::kTrayIcon, 0,
                                                            msg::kTrayDoubleClick);
            });
}

void MainWindow::HideToTray() {
    if (!TrayHostExists()) {
        // A hidden window without a tray icon could only come back through a second launch:
        // minimise instead, which every window list and Alt+Tab can reach.
        if (!isMinimized()) showMinimized();
        TellNoTrayOnce();
        return;
    }
    EnsureTrayIcon();
    tray_icon_->show();
    hide();
}

void MainWindow::RestoreFromTray() {
    // Un-minimising keeps a maximised window maximised.
    if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void MainWindow::BringToFront() {
    RestoreFromTray();
}

void MainWindow::ShowTrayMenu() {
    EnsureTrayIcon();
    activateWindow();
    tray_menu_->popup(QCursor::pos());
}

void MainWindow::RemoveTrayIcon() {
    if (tray_icon_ != nullptr) tray_icon_->hide();
}

QString MainWindow::StatusPartText(int part) const {
    return part >= 0 && part < 3 ? status_parts_[part]->text() : QString();
}

void MainWindow::UpdateStatusBar() {
    if (application_ == nullptr) return;
    StatusTexts texts = ComposeStatusTexts(application_->CurrentStatus());
    const std::string* parts[3] = {&texts.time, &texts.volume, &texts.state};
    // Only real changes reach the labels, so the periodic refresh never chatters.
    for (int i = 0; i < 3; ++i) {
        QString value = Q(*parts[i]);
        if (status_parts_[i]->text() != value) status_parts_[i]->setText(value);
    }
}

void MainWindow::SetShuffleCheck(bool on) {
    if (QAction* shuffle = ActionForCommand(cmd::kShuffle)) shuffle->setChecked(on);
}

void MainWindow::UpdateWindowTitle() {
    if (application_ == nullptr) return;
    QString title = Q(ComposeWindowTitle(application_->CurrentTitle()));
    if (windowTitle() != title) setWindowTitle(title);
}

}  // namespace lumen
