// The window's side of video, without a player: growing the window, full screen and the
// pointer timer.
#include <gtest/gtest.h>

#include "base/command_ids.h"
#include "base/text_table.h"
#include "playback/media_state.h"
#include "speech/speech_queue.h"
#include "support/fake_shell.h"
#include "support/fake_video_surface.h"
#include "support/speech_recorder.h"
#include "video/video_surface.h"

namespace lumen::video {
namespace {

using lumen::testing::FakeTimers;
using lumen::testing::FakeVideoSurface;

// Without a player, the surface and timers are fakes and speech goes through the real queue into a
// recorder, with English text tables so the spoken words can be compared.
class VideoScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        text::BuildTextTables();
        text::SetLanguage("en");
        playback::ResetMediaState();
        ResetVideoScreen();
        SetVideoSurface(&surface);
        SetVideoTimers(&timers);
        speech::InitSpeechQueue([] {}, &speech);
    }
    void TearDown() override {
        speech::ShutdownSpeechQueue();
        SetVideoSurface(nullptr);
        SetVideoTimers(nullptr);
        ResetVideoScreen();
        playback::ResetMediaState();
    }
    std::vector<std::string> Said() {
        // Speech is queued, so the queue is drained before the recorder is read and emptied.
        speech::DrainSpeechQueue();
        return std::exchange(speech.said, {});
    }
    FakeVideoSurface surface;
    FakeTimers timers;
    lumen::testing::SpeechRecorder speech;
};

TEST_F(VideoScreenTest, ASmallWindowGrowsWhenTheSurfaceShows) {
    struct Case {
        int width, height;
        int grown_width, grown_height;
    };
    // A window narrower than 640 or shorter than 400 grows to 854x530 as a whole: 639x800 also
    // loses height, and 800x399 grows because of its height alone; 640x400 and 1024x768 keep their
    // size.
    for (const Case& c :
         {Case{500, 150, 854, 530}, Case{1024, 768, 1024, 768}, Case{639, 800, 854, 530},
          Case{800, 399, 854, 530}, Case{640, 400, 640, 400}}) {
        surface.width = c.width;
        surface.height = c.height;
        surface.visible = false;
        ShowVideoSurface();
        EXPECT_TRUE(surface.visible);
        EXPECT_EQ(surface.width, c.grown_width) << c.width << "x" << c.height;
        EXPECT_EQ(surface.height, c.grown_height) << c.width << "x" << c.height;
    }
    // Hiding gives the window its normal size back.
    HideVideoSurface();
    EXPECT_FALSE(surface.visible);
    EXPECT_EQ(surface.width, 500);
    EXPECT_EQ(surface.height, 150);
}

TEST_F(VideoScreenTest, FullScreenOnlyWhileAVideoIsShown) {
    // Media().video_shown is still false, so the toggle is ignored and nothing is said or drawn.
    ToggleFullScreen();
    EXPECT_FALSE(IsFullScreen());
    EXPECT_TRUE(surface.calls.empty());
    EXPECT_TRUE(Said().empty());

    playback::Media().video_shown = true;
    ToggleFullScreen();
    EXPECT_TRUE(IsFullScreen());
    EXPECT_EQ(Said(), std::vector<std::string>{"Fullscreen"});
    ToggleFullScreen();
    EXPECT_FALSE(IsFullScreen());
    EXPECT_EQ(Said(), std::vector<std::string>{"Windowed"});
    // Leaving full screen shows the pointer first, so it is never left hidden in a window.
    EXPECT_EQ(surface.calls,
              (std::vector<std::string>{"full screen", "pointer shown", "windowed"}));
}

TEST_F(VideoScreenTest, ThePointerHidesThreeSecondsAfterItLastMovedInFullScreen) {
    // In a window a move shows no pointer and arms no timer.
    OnPointerMoved();  // windowed: nothing
    EXPECT_FALSE(timers.IsTimerActive(timer::kHidePointer));

    playback::Media().video_shown = true;
    ToggleFullScreen();
    // The calls made while entering full screen are cleared so only the move's effects are
    // checked.
    surface.calls.clear();
    OnPointerMoved();
    ASSERT_TRUE(timers.IsTimerActive(timer::kHidePointer));
    EXPECT_EQ(timers.active.at(timer::kHidePointer).interval_ms, 3000);
    EXPECT_TRUE(timers.active.at(timer::kHidePointer).single_shot);
    // The fake timer never fires by itself, so its handler is called by hand as the three-second
    // shot would.
    OnHidePointerTimer();
    EXPECT_FALSE(timers.IsTimerActive(timer::kHidePointer));
    EXPECT_EQ(surface.calls, (std::vector<std::string>{"pointer shown", "pointer hidden"}));

    // Away from the window the pointer stays.
    surface.calls.clear();
    // With the pointer off the surface, the timer shows the pointer but leaves it visible.
    surface.pointer_over = false;
    OnPointerMoved();
    OnHidePointerTimer();
    EXPECT_EQ(surface.calls, std::vector<std::string>{"pointer shown"});

    // Hiding the surface (the video stopped) leaves full screen first.
    surface.visible = true;
    surface.calls.clear();
    HideVideoSurface();
    EXPECT_FALSE(IsFullScreen());
    EXPECT_EQ(surface.calls, (std::vector<std::string>{"pointer shown", "windowed"}));
}

}  // namespace
}  // namespace lumen::video
