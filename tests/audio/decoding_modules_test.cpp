/*
 * Checks the list of format modules the library reports and the two-line text built from such a
 * list. FormatModules must give twelve entries in a fixed order, and all are loaded on this
 * machine apart from the two that may be absent at run time. PluginReport must split any list into
 * a loaded line and a failed line, keeping list order, with "(none)" for an empty side.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/format_modules.h"

namespace lumen::audio {
namespace {

// The expected report order; AllSetTo builds its lists from it too, so index 6 is midi and 7 is
// cd.
const std::vector<std::string> kOrder = {"flac", "opus", "wma", "wavpack", "ape", "alac",
                                         "midi", "cd",   "dsd", "hls",     "mix", "aac"};

std::vector<FormatModule> AllSetTo(bool loaded) {
    std::vector<FormatModule> modules;
    for (const auto& name : kOrder) modules.push_back({name, loaded});
    return modules;
}

TEST(FormatModules, TwelveInReportOrder) {
    const auto modules = FormatModules();
    ASSERT_EQ(modules.size(), kOrder.size());
    for (size_t i = 0; i < kOrder.size(); ++i) EXPECT_EQ(modules[i].name, kOrder[i]);
}

TEST(FormatModules, DecodersOfThisMachineAreLoaded) {
    // Every one of these is in the FFmpeg the build depends on; the mixer is our own.
    for (const auto& module : FormatModules()) {
        if (module.name == "midi" || module.name == "cd") continue;  // optional at run time
        EXPECT_TRUE(module.loaded) << module.name;
    }
}

TEST(PluginReport, ListsLoadedThenFailed) {
    EXPECT_EQ(PluginReport(AllSetTo(true)),
              "Loaded: flac, opus, wma, wavpack, ape, alac, midi, cd, dsd, hls, mix, aac\n"
              "Failed: (none)");
    EXPECT_EQ(PluginReport(AllSetTo(false)),
              "Loaded: (none)\n"
              "Failed: flac, opus, wma, wavpack, ape, alac, midi, cd, dsd, hls, mix, aac");
    // Clearing indices 6 and 7 moves midi and cd to the failed line, while the other ten keep
    // their places on the loaded line.
    auto mixed = AllSetTo(true);
    mixed[6].loaded = false;
    mixed[7].loaded = false;
    EXPECT_EQ(PluginReport(mixed),
              "Loaded: flac, opus, wma, wavpack, ape, alac, dsd, hls, mix, aac\n"
              "Failed: midi, cd");
    EXPECT_EQ(PluginReport({}), "Loaded: (none)\nFailed: (none)");
}

}  // namespace
}  // namespace lumen::audio
