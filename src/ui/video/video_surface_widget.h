// The main window's video surface: a black native child window that the video player draws
// into (its X11 window id), hidden until a video plays. It also carries out the window's side
// of playing video: the size, full screen and the pointer.
#pragma once

#include <QWidget>

#include "video/video_surface.h"

class QMainWindow;

namespace lumen {

class VideoSurfaceWidget : public QWidget, public video::VideoSurface {
    Q_OBJECT
public:
    VideoSurfaceWidget(QMainWindow* window, QWidget* parent);

    uint64_t NativeWindowId() override;
    std::string PlatformName() const override;
    void ShowSurface() override { show(); }
    void HideSurface() override { hide(); }
    bool SurfaceVisible() const override { return !isHidden(); }
    int WindowWidth() const override;
    int WindowHeight() const override;
    void ResizeWindow(int width, int height) override;
    void SetFullScreen(bool on) override;
    void SetPointerHidden(bool hidden) override;
    bool PointerOverWindow() const override;

private:
    QMainWindow* window_;
};

}  // namespace lumen
