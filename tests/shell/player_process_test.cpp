// The real lumenplayer binary playing real files through SDL's silent driver.
#include <gtest/gtest.h>

#include "store/ini_document.h"
#include "support/player_fixture.h"
#include "support/process.h"

namespace lumen::testing {
namespace {

// Three entries, the second playing at 75.5 s: a later start without files carries on there.
TEST_F(PlayerProcessTest, PlaybackStateIsRestoredByTheNextStart) {
    const std::string a = (media_ / "a.wav").string();
    const std::string b = (media_ / "b.wav").string();
    const std::string c = (media_ / "c.wav").string();
    WriteSineWav(a, 2.0);
    WriteSineWav(b, 120.0);
    WriteSineWav(c, 2.0);
    WriteFile(program_dir_ / "Lumenplayer.ini",
              "[Playback]\nRememberState=1\n"
              "[State]\nTrackCount=3\nCurrentTrack=1\nLastFile=" +
                  b +
                  "\nLastPosition=75.50\n"
                  "[Playlist]\nTrack0=" +
                  a + "\nTrack1=" + b + "\nTrack2=" + c + "\n");

    Process player({program_.string()}, env_, home_ / "player.out");
    ASSERT_TRUE(WaitFor([&] { return Log().find("[INIT]") != std::string::npos; }));
    std::this_thread::sleep_for(1500ms);  // let it play a little
    player.Signal(SIGTERM);
    ASSERT_EQ(player.Wait(), 0) << ReadFile(home_ / "player.out");

    store::IniDocument ini = store::IniDocument::Load(program_dir_ / "Lumenplayer.ini");
    EXPECT_EQ(ini.Get("State", "TrackCount"), "3");
    EXPECT_EQ(ini.Get("State", "CurrentTrack"), "1");
    EXPECT_EQ(ini.Get("State", "LastFile"), b);
    EXPECT_EQ(ini.Get("Playlist", "Track2"), c);
    const double position = std::stod(ini.Get("State", "LastPosition").value_or("0"));
    EXPECT_GE(position, 75.5) << "resumed at the saved position and played on";
    EXPECT_LT(position, 90.0);
}

TEST_F(PlayerProcessTest, TrackChangesAreSpokenWithEchoSpeech) {
    WriteFile(program_dir_ / "Lumenplayer.ini", "[Speech]\nTrackChange=1\n");
    Process player({program_.string(), "--echo-speech", (media_ / "1.wav").string(),
                    (media_ / "2.wav").string()},
                   env_, home_ / "player.out");
    // 1.wav lasts two seconds; at its end the player moves on to 2.wav and says so.
    EXPECT_TRUE(WaitFor([&] {
        const std::string out = ReadFile(home_ / "player.out");
        return out.find("1.wav") != std::string::npos && out.find("2.wav") != std::string::npos;
    })) << ReadFile(home_ / "player.out");
    player.Signal(SIGTERM);
    EXPECT_EQ(player.Wait(), 0);
    const std::string out = ReadFile(home_ / "player.out");
    EXPECT_LT(out.find("1.wav"), out.find("2.wav"));
}

}  // namespace
}  // namespace lumen::testing
