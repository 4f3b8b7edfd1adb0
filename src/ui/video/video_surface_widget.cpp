/*
 * Carries out the video player's requests on the main window. It hands out a native X11 window id
 * for the player to draw into, reports and changes the main window's size, switches full screen
 * with the menu and status bars hidden, and blanks or restores the pointer. The size, full-screen
 * and pointer calls act on window_, not on this widget.
 */
#include "ui/video/video_surface_widget.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>

#include "ui/kit/qt_text.h"

namespace lumen {

VideoSurfaceWidget::VideoSurfaceWidget(QMainWindow* window, QWidget* parent)
    : QWidget(parent), window_(window) {
    setObjectName("videoSurface");
    setAccessibleName("Video");
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    // The player's clicks and moves reach the main window, which decides what they mean.
    setMouseTracking(true);
    hide();
}

// 0 stands for no window to draw into on any platform but X11.
uint64_t VideoSurfaceWidget::NativeWindowId() {
    // Only X11 lets another library draw into a child window of ours.
    if (QGuiApplication::platformName() != "xcb") return 0;
    // WA_DontCreateNativeAncestors keeps the parents non-native; WA_NativeWindow then gives this
    // widget a native window of its own, so winId() names the surface and not the top-level
    // window.
    setAttribute(Qt::WA_DontCreateNativeAncestors);
    setAttribute(Qt::WA_NativeWindow);
    return static_cast<uint64_t>(winId());
}

std::string VideoSurfaceWidget::PlatformName() const {
    return kit::Utf8(QGuiApplication::platformName());
}

int VideoSurfaceWidget::WindowWidth() const {
    return window_->width();
}

int VideoSurfaceWidget::WindowHeight() const {
    return window_->height();
}

void VideoSurfaceWidget::ResizeWindow(int width, int height) {
    window_->resize(width, height);
}

void VideoSurfaceWidget::SetFullScreen(bool on) {
    // The bars are hidden in full screen so only the video fills the screen, and shown again when
    // leaving it.
    window_->menuBar()->setVisible(!on);
    window_->statusBar()->setVisible(!on);
    if (on)
        window_->showFullScreen();
    else
        window_->showNormal();
}

void VideoSurfaceWidget::SetPointerHidden(bool hidden) {
    if (hidden) {
        // The cursor is set on both the window and the surface, so the pointer is blank whether it
        // is over the video or over the rest of the window.
        window_->setCursor(Qt::BlankCursor);
        setCursor(Qt::BlankCursor);
    } else {
        window_->unsetCursor();
        unsetCursor();
    }
}

bool VideoSurfaceWidget::PointerOverWindow() const {
    // The global pointer position is mapped into window coordinates and tested against the
    // window's own rectangle, so a pointer over another window counts as outside.
    return window_->rect().contains(window_->mapFromGlobal(QCursor::pos()));
}

}  // namespace lumen
