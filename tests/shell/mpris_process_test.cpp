// The running player's MPRIS service, driven by playerctl over a private session bus.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "support/player_fixture.h"
#include "support/process.h"

namespace lumen::testing {
namespace {

// Starts a private dbus-daemon session bus for the player fixture; the player and every playerctl
// run get its address through env_.
class MprisProcessTest : public PlayerProcessTest {
protected:
    void SetUp() override {
        // Skips instead of failing when the tools are not installed.
        if (access("/usr/bin/playerctl", X_OK) != 0 || access("/usr/bin/dbus-daemon", X_OK) != 0)
            GTEST_SKIP() << "playerctl and dbus come with scripts/install-deps.sh";
        PlayerProcessTest::SetUp();
        // The bus socket lives in its own temp folder, apart from any desktop session bus.
        const std::string address = "unix:path=" + (bus_dir_ / "bus").string();
        bus_ =
            std::make_unique<Process>(std::vector<std::string>{"/usr/bin/dbus-daemon", "--session",
                                                               "--nofork", "--address=" + address},
                                      env_, bus_dir_ / "dbus.out");
        // Waits for the socket file so no client connects before the daemon listens.
        ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(bus_dir_ / "bus"); }));
        // Appended only after the daemon has started, so the daemon itself runs without it and
        // every later process reaches the private bus.
        env_.push_back("DBUS_SESSION_BUS_ADDRESS=" + address);
    }

    // One playerctl run against our player; its output without the line end.
    std::string Playerctl(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {"/usr/bin/playerctl", "--player=lumenplayer"};
        argv.insert(argv.end(), args.begin(), args.end());
        const auto out = bus_dir_ / "playerctl.out";
        Process playerctl(argv, env_, out);
        playerctl.Wait();
        std::string text = ReadFile(out);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        return text;
    }

    TempFolder bus_dir_;
    std::unique_ptr<Process> bus_;
};

TEST_F(MprisProcessTest, PlayerctlControlsTheRunningPlayer) {
    const std::string long_file = (media_ / "long.wav").string();
    const std::string other = (media_ / "2.wav").string();
    WriteSineWav(long_file, 120.0);
    Process player({program_.string(), long_file, other}, env_, home_ / "player.out");
    ASSERT_TRUE(WaitFor([&] { return Playerctl({"status"}) == "Playing"; }))
        << Playerctl({"status"}) << ReadFile(home_ / "player.out");

    // mpris:length is in microseconds: the 120-second file gives 120000000.
    EXPECT_EQ(Playerctl({"metadata", "mpris:length"}), "120000000");
    EXPECT_EQ(Playerctl({"metadata", "xesam:url"}), "file://" + long_file);
    EXPECT_FALSE(Playerctl({"metadata", "xesam:title"}).empty());

    Playerctl({"play-pause"});
    EXPECT_TRUE(WaitFor([&] { return Playerctl({"status"}) == "Paused"; }));
    // Seeks while paused, so the position should stay within a second of 30.
    Playerctl({"position", "30"});
    EXPECT_TRUE(WaitFor([&] {
        const double at = std::atof(Playerctl({"position"}).c_str());
        return at >= 30.0 && at < 31.0;
    })) << Playerctl({"position"});
    Playerctl({"play-pause"});
    EXPECT_TRUE(WaitFor([&] { return Playerctl({"status"}) == "Playing"; }));

    Playerctl({"volume", "0.5"});
    // A prefix test, since playerctl may print more digits than "0.5".
    EXPECT_TRUE(WaitFor([&] { return Playerctl({"volume"}).starts_with("0.5"); }))
        << Playerctl({"volume"});

    Playerctl({"next"});
    EXPECT_TRUE(WaitFor([&] {
        return Playerctl({"metadata", "xesam:url"}) == "file://" + other;
    })) << Playerctl({"metadata", "xesam:url"});

    Playerctl({"stop"});
    EXPECT_TRUE(WaitFor([&] { return Playerctl({"status"}) == "Stopped"; }));

    player.Signal(SIGTERM);
    // SIGTERM must end the player with exit code 0.
    EXPECT_EQ(player.Wait(), 0) << ReadFile(home_ / "player.out");
}

}  // namespace
}  // namespace lumen::testing
