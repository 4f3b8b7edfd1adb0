/*
 * Gives the main window its object name, title, accessible name and a 500 by 150 starting size.
 */
#include "app/main_window.h"

namespace lumen {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName("LumenplayerWindow");
    setWindowTitle("Lumenplayer");
    setAccessibleName("Lumenplayer");
    resize(500, 150);
}

}  // namespace lumen
