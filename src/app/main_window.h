// The main window: a small window with the menu bar, the status bar and the (hidden) video
// surface. Everything it does is routed through the command switchboard.
#pragma once

#include <QMainWindow>

namespace lumen {

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
};

}  // namespace lumen
