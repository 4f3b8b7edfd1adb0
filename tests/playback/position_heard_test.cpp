// The position the player shows, says and saves is the one being heard, with every tempo
// engine and the playback rate, and a switch of output device neither skips nor repeats sound.
// Everything plays on the silent device with a manual clock: positions are compared with the
// rendered sound at the moment they were read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "audio/audio_library.h"
#include "base/text_table.h"
#include "playback/audio_output.h"
#include "playback/media_state.h"
#include "playback/now_playing.h"
#include "playback/open_media.h"
#include "playback/playback_ports.h"
#include "playback/playback_state.h"
#include "playlist/playlist.h"
#include "store/database.h"
#include "store/settings_file.h"
#include "support/burst_signal.h"
#include "support/chirp_signal.h"
#include "support/fake_shell.h"
#include "support/fresh_player.h"
#include "support/temp_folder.h"
#include "tempo/tempo_processor.h"

namespace lumen::playback {
namespace {

using lumen::testing::ChirpSecondsHeard;

constexpr int kRate = 44100;  // the file's and the output's
// Longer than the shortest length whose position is remembered (a minute); only its start is
// played.
constexpr double kFileSeconds = 61.0;

struct Case {
    const char* name;
    int engine;
    bool nonlinear;  // Speedy
    int preset;      // Signalsmith
    float tempo;
    float rate;
    // How far a single reading of what is heard may stray from the true moment.
    double scatter;
    // Heard on soft tone bursts instead of a rising tone: the cheaper preset's coarse analysis
    // plays a rising tone as neighbouring frequencies beating against each other, so a short
    // window of it tells no moment, while where a burst lands does.
    bool bursts;
};

constexpr Case kCases[] = {
    {"SoundTouch", tempo::kSoundTouch, false, 0, 0, 1, 0, false},
    {"SoundTouch faster", tempo::kSoundTouch, false, 0, 50, 1, 0, false},
    {"SoundTouch slower at a higher rate", tempo::kSoundTouch, false, 0, -25, 1.5f, 0, false},
    {"Speedy nonlinear faster", tempo::kSpeedy, true, 0, 50, 1, 0.01, false},
    {"Speedy linear slower", tempo::kSpeedy, false, 0, -25, 1, 0.01, false},
    {"Signalsmith faster", tempo::kSignalsmith, false, 0, 50, 1, 0, false},
    {"Signalsmith at a lower rate", tempo::kSignalsmith, false, 0, 0, 0.8f, 0, false},
    {"Signalsmith cheaper faster", tempo::kSignalsmith, false, 1, 50, 1, 0, true},
};

class PositionHeardTest : public ::testing::Test {
protected:
    void SetUp() override {
        lumen::testing::ResetPlayer();
        Ports().ui = &ui_;
        ASSERT_TRUE(store::OpenDatabase(folder_ / "player.db"));
        lumen::testing::WriteChirpWav(file_, kFileSeconds, kRate);
        lumen::testing::WriteBurstsWav(bursts_file_, kFileSeconds, kRate);
        audio::SetNoSoundManualClock(true);
    }
    void TearDown() override {
        StopOutput();
        audio::SetNoSoundManualClock(false);
        store::CloseDatabase();
        Ports() = {};
        playlist::ResetPlaylist();
    }

    // Renders `seconds` in steps of 256 frames; a position is read after every 23rd step.
    void Render(double seconds) {
        std::vector<float> chunk(2 * 256);
        for (int64_t done = 0; done < static_cast<int64_t>(seconds * kRate); done += 256) {
            ASSERT_EQ(audio::RenderNoSoundDevice(chunk.data(), 256), 256);
            mix_.insert(mix_.end(), chunk.begin(), chunk.end());
            if (++steps_ % 23 == 0) readings_.push_back({Frames(), CurrentPositionSeconds()});
        }
    }
    int64_t Frames() const { return static_cast<int64_t>(mix_.size()) / 2; }
    // Seconds of the file per rendered second.
    static double SpeedOf(const Case& c) { return (c.tempo + 100.0) / 100.0 * c.rate; }
    // Seconds of the file heard around rendered frame `at`.
    double HeardAt(const Case& c, int64_t at, double guess) const {
        if (c.bursts) return lumen::testing::BurstSecondsHeard(mix_, kRate, at, guess, SpeedOf(c));
        return ChirpSecondsHeard(mix_, kRate, at, 0.02, guess, c.rate);
    }

    struct Reading {
        int64_t frame;
        double position;
    };
    lumen::testing::FakeUi ui_;
    lumen::testing::TempFolder folder_;
    std::string file_ = (folder_ / "chirp.wav").string();
    std::string bursts_file_ = (folder_ / "bursts.wav").string();
    std::vector<float> mix_;
    std::vector<Reading> readings_;
    int steps_ = 0;
};

TEST_F(PositionHeardTest, ShownSavedAndAcrossADeviceSwitchTheHeardPosition) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        mix_.clear();
        readings_.clear();
        steps_ = 0;
        store::Settings& settings = store::AppSettings();
        settings = store::Settings{};
        settings.tempo_algorithm = c.engine;
        settings.speedy_nonlinear = c.nonlinear;
        settings.signalsmith_preset = c.preset;
        settings.tempo = c.tempo;
        settings.rate = c.rate;
        settings.remember_pos_minutes = 1;
        ASSERT_TRUE(StartOutput());
        ASSERT_TRUE(ReinitialiseOnDevice(0));  // the silent device, on the test's clock
        const std::string& file = c.bursts ? bursts_file_ : file_;
        playlist::ReplacePlaylist({file});
        playlist::Playlist().current = 0;
        ASSERT_TRUE(OpenMedia(file));
        Render(2.0);

        // Every position shown is what was heard when it was read.
        double worst = 0.0;
        int measured = 0;
        for (const Reading& r : readings_) {
            if (r.frame < kRate / 10) continue;  // the start: the window holds silence too
            // Bursts are told apart by the steady pace from the start, not by the position under
            // test (one a whole burst off would otherwise be read as right).
            const double heard =
                HeardAt(c, r.frame,
                        c.bursts ? static_cast<double>(r.frame) / kRate * SpeedOf(c) : r.position);
            if (heard < 0.0) continue;
            worst = std::max(worst, std::fabs(r.position - heard));
            ++measured;
        }
        EXPECT_GT(measured, 10);
        EXPECT_LT(worst, 0.02 + c.scatter);

        // What is saved is what is shown, which is what was heard last.
        const double shown = CurrentPositionSeconds();
        store::SaveRememberedPosition(file);
        EXPECT_NEAR(store::GetFilePosition(file), shown, 0.001);

        // A switch of device plays on from there: the position stays, and what the new device
        // plays first is where the position says (the single readings above cover the rest).
        ASSERT_TRUE(ReinitialiseOnDevice(0));
        const int64_t switch_at = Frames();
        const double after_switch = CurrentPositionSeconds();
        Render(0.04);
        const int64_t first_at = Frames();
        const double first_position = CurrentPositionSeconds();
        const double speed = SpeedOf(c);
        // Bursts tell it by the first one heard after the switch.
        Render(c.bursts ? 0.4 : 0.1);
        const double first_heard =
            c.bursts ? lumen::testing::BurstSecondsFrom(mix_, kRate, first_at, first_position,
                                                        speed, switch_at)
                     : HeardAt(c, first_at, first_position);
        std::printf(
            "[ figures  ] %s: worst reading %.1f ms; a switch moves the position %+.1f ms, "
            "40 ms on it is %+.1f ms from what is heard, %+.1f ms from the steady pace\n",
            c.name, worst * 1000.0, (after_switch - shown) * 1000.0,
            (first_position - first_heard) * 1000.0,
            (first_position - shown - 0.04 * speed) * 1000.0);
        EXPECT_NEAR(after_switch, shown, 0.02);
        EXPECT_NEAR(first_position, first_heard, 0.02 + c.scatter);
        // Nothing skipped: 40 ms of sound moved the position by 40 ms of the source (SoundTouch
        // plays its first sequence at normal speed, and may be up to that far behind).
        const double slack =
            c.engine == tempo::kSoundTouch ? std::fabs(0.04 * speed - 0.04 * c.rate) : 0.0;
        EXPECT_NEAR(first_position - shown, 0.04 * speed, 0.02 + slack);
        StopOutput();
    }
}

}  // namespace
}  // namespace lumen::playback
