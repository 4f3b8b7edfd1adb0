// A video surface for tests: no native window (so the player draws nowhere), a window size
// that resizing changes, and a record of what it was asked to do.
#pragma once

#include <string>
#include <vector>

#include "video/video_surface.h"

namespace lumen::testing {

class FakeVideoSurface : public video::VideoSurface {
public:
    uint64_t NativeWindowId() override { return 0; }
    std::string PlatformName() const override { return "test"; }
    void ShowSurface() override { visible = true; }
    void HideSurface() override { visible = false; }
    bool SurfaceVisible() const override { return visible; }
    int WindowWidth() const override { return width; }
    int WindowHeight() const override { return height; }
    void ResizeWindow(int w, int h) override {
        width = w;
        height = h;
    }
    void SetFullScreen(bool on) override { calls.push_back(on ? "full screen" : "windowed"); }
    void SetPointerHidden(bool hidden) override {
        calls.push_back(hidden ? "pointer hidden" : "pointer shown");
    }
    bool PointerOverWindow() const override { return pointer_over; }

    bool visible = false;
    int width = 500;
    int height = 150;
    bool pointer_over = true;
    std::vector<std::string> calls;
};

}  // namespace lumen::testing
