// The main window's video surface as the video engine sees it: the native window the player
// draws into, showing and hiding it, the window's size, full screen and the pointer. The Qt
// front end implements it; tests record it. Main thread.
#pragma once

#include <cstdint>
#include <string>

namespace lumen {
class TimerPort;
}

namespace lumen::video {

class VideoSurface {
public:
    virtual ~VideoSurface() = default;
    // The X11 window the player draws into; 0 where the platform has none (Wayland, offscreen),
    // and video then plays as audio only.
    virtual uint64_t NativeWindowId() = 0;
    // The windowing platform's name, for the log.
    virtual std::string PlatformName() const = 0;
    virtual void ShowSurface() = 0;
    virtual void HideSurface() = 0;
    virtual bool SurfaceVisible() const = 0;
    // The main window's size, and resizing it (position unchanged).
    virtual int WindowWidth() const = 0;
    virtual int WindowHeight() const = 0;
    virtual void ResizeWindow(int width, int height) = 0;
    // Full screen: the window over its whole screen without menu and status bar; off: back to
    // how it was.
    virtual void SetFullScreen(bool on) = 0;
    virtual void SetPointerHidden(bool hidden) = 0;
    virtual bool PointerOverWindow() const = 0;
};

// The surface and the timers of the main window; unset (nullptr) in tests that need neither.
void SetVideoSurface(VideoSurface* surface);
VideoSurface* Surface();
void SetVideoTimers(TimerPort* timers);

// Shows the surface; a window smaller than 640 x 400 grows to 854 x 530.
void ShowVideoSurface();
// Leaves full screen, hides the surface if shown and gives the window its normal 500 x 150.
void HideVideoSurface();

bool IsFullScreen();
// Command 1200: full screen on or off while a video is shown; "Fullscreen" or "Windowed".
void ToggleFullScreen();
// The pointer moved over the window: in full screen it shows and timer 410 starts.
void OnPointerMoved();
// Timer 410: in full screen, hides the pointer when it is over the window.
void OnHidePointerTimer();

// Forgets the full-screen state (tests).
void ResetVideoScreen();

}  // namespace lumen::video
