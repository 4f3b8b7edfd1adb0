/*
 * Keeps the window's video surface, its timers and the full-screen flag in one static ScreenState,
 * set by the front end through the setters. Showing the surface grows a small window, and hiding
 * it leaves full screen and restores the normal size. In full screen the pointer is hidden through
 * the kHidePointer timer once it stops moving. Every call tolerates a missing surface or missing
 * timers.
 */
#include "base/command_ids.h"
#include "base/text_table.h"
#include "base/timer_port.h"
#include "playback/media_state.h"
#include "speech/speech_queue.h"
#include "video/video_surface.h"

namespace lumen::video {

namespace {

constexpr int kNormalWidth = 500;
constexpr int kNormalHeight = 150;
constexpr int kVideoWidth = 854;
constexpr int kVideoHeight = 530;
constexpr int kSmallestWidth = 640;
constexpr int kSmallestHeight = 400;
constexpr int kPointerDelayMs = 3000;

struct ScreenState {
    VideoSurface* surface = nullptr;
    TimerPort* timers = nullptr;
    bool full_screen = false;
};

ScreenState& Screen() {
    static ScreenState state;
    return state;
}

// The timer is stopped before the pointer is shown, so a pending tick cannot hide it again after
// full screen is left.
void LeaveFullScreen() {
    ScreenState& screen = Screen();
    screen.full_screen = false;
    if (screen.timers != nullptr) screen.timers->StopTimer(timer::kHidePointer);
    if (screen.surface != nullptr) {
        screen.surface->SetPointerHidden(false);
        screen.surface->SetFullScreen(false);
    }
}

}  // namespace

void SetVideoSurface(VideoSurface* surface) {
    Screen().surface = surface;
}

VideoSurface* Surface() {
    return Screen().surface;
}

void SetVideoTimers(TimerPort* timers) {
    Screen().timers = timers;
}

void ShowVideoSurface() {
    VideoSurface* surface = Surface();
    if (surface == nullptr) return;
    surface->ShowSurface();
    // Either side being too small replaces both: 1000 x 380 becomes 854 x 530, which is narrower
    // too. A window in full screen is never resized here.
    if (!Screen().full_screen &&
        (surface->WindowWidth() < kSmallestWidth || surface->WindowHeight() < kSmallestHeight))
        surface->ResizeWindow(kVideoWidth, kVideoHeight);
}

void HideVideoSurface() {
    // Full screen is left first, so the resize below acts on a normal window.
    if (Screen().full_screen) LeaveFullScreen();
    VideoSurface* surface = Surface();
    // When the surface is already hidden there is nothing to undo, and the window size is left
    // alone.
    if (surface == nullptr || !surface->SurfaceVisible()) return;
    surface->HideSurface();
    surface->ResizeWindow(kNormalWidth, kNormalHeight);
}

bool IsFullScreen() {
    return Screen().full_screen;
}

void ToggleFullScreen() {
    ScreenState& screen = Screen();
    if (!playback::Media().video_shown || screen.surface == nullptr) return;
    if (screen.full_screen) {
        LeaveFullScreen();
        speech::speak(text::LookUpText("Windowed"), true);
    } else {
        screen.surface->SetFullScreen(true);
        screen.full_screen = true;
        speech::speak(text::LookUpText("Fullscreen"), true);
    }
}

void OnPointerMoved() {
    ScreenState& screen = Screen();
    if (!screen.full_screen || screen.surface == nullptr) return;
    screen.surface->SetPointerHidden(false);
    // Each move shows the pointer again and starts the timer for 3 s.
    if (screen.timers != nullptr)
        screen.timers->StartTimer(timer::kHidePointer, kPointerDelayMs, true);
}

void OnHidePointerTimer() {
    ScreenState& screen = Screen();
    // The timer is stopped at once, so it acts once per start; the pointer stays shown while it is
    // outside the window.
    if (screen.timers != nullptr) screen.timers->StopTimer(timer::kHidePointer);
    if (screen.full_screen && screen.surface != nullptr && screen.surface->PointerOverWindow())
        screen.surface->SetPointerHidden(true);
}

void ResetVideoScreen() {
    Screen().full_screen = false;
}

}  // namespace lumen::video
