// The main window: the menu bar, a three-part status bar, the hidden video surface and the tray
// icon. Keys and menu items become command numbers for the switchboard.
#pragma once

#include <QMainWindow>
#include <functional>
#include <map>
#include <memory>

#include "base/ui_port.h"

class QKeyEvent;
class QLabel;
class QMenu;
class QSystemTrayIcon;

namespace lumen {

class Application;
class VideoSurfaceWidget;
class WindowRefresh;
struct MenuItem;

class MainWindow : public QMainWindow, public ShellWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Connects the window to the program; menus and keys reach its switchboard from then on.
    void Attach(Application* application);

    // ShellWindow
    void HideToTray() override;
    void RestoreFromTray() override;
    // On screen: shown and not minimised.
    bool IsWindowVisible() const override { return isVisible() && !isMinimized(); }
    void ShowTrayMenu() override;
    void RemoveTrayIcon() override;
    void BringToFront() override;
    void CloseWindow() override { close(); }

    // What it shows; called as the core's events arrive (window_refresh.h).
    void UpdateStatusBar();
    void UpdateWindowTitle();
    void SetShuffleCheck(bool on);

    // Translates the menu bar into the interface language.
    void TranslateMenus();
    // The text of status bar part 0, 1 or 2.
    QString StatusPartText(int part) const;
    QAction* ActionForCommand(int command) const;
    // Lists the recent files in the File menu's submenu.
    void RefreshRecentMenu();

public slots:
    void ProcessPosted();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // While a video is shown: a double click is full screen, a right click its pop-up menu;
    // moving the pointer in full screen shows it again.
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void BuildMenus();
    void AddItems(QMenu* menu, const std::vector<MenuItem>& items);
    void EnsureTrayIcon();
    // Whether the desktop shows tray icons at all.
    bool TrayHostExists() const;
    // Says, the first time only, why the window stays instead of going to the tray.
    void TellNoTrayOnce();
    // Tells the screen reader again which item of an open pop-up or drop-down menu is current.
    void PointReaderBackAtOpenMenu();
    void Post(int command);
    void ShowVideoMenu(const QPoint& where);
    // Whether the key is one that a menu item shows as its shortcut.
    bool IsMenuShortcut(const QKeyEvent* key_event) const;

    Application* application_ = nullptr;
    QLabel* status_parts_[3] = {};
    VideoSurfaceWidget* video_surface_ = nullptr;
    QSystemTrayIcon* tray_icon_ = nullptr;
    QMenu* tray_menu_ = nullptr;
    std::map<int, QAction*> actions_;
    std::unique_ptr<WindowRefresh> refresh_;
    bool told_no_tray_ = false;
};

// Our key id for a key press (see accelerators.h), or 0.
int KeyIdFromEvent(int qt_key, quint32 native_scan_code, Qt::KeyboardModifiers modifiers);

}  // namespace lumen
