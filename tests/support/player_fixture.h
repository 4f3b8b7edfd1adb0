// A portable copy of lumenplayer in a folder of its own, with HOME, the XDG folders and the
// runtime folder private to the test, drawing offscreen and playing through SDL's silent driver.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "support/wav_writer.h"

namespace lumen::testing {

class PlayerProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A portable copy of the program in a folder of its own, so its settings file is ours.
        std::filesystem::create_directories(program_dir_.path());
        std::filesystem::copy_file(LUMENPLAYER_PATH, program_);
        std::filesystem::permissions(program_, std::filesystem::perms(0755));
        for (const char* name : {"1.wav", "2.wav", "3.wav"}) WriteSineWav(media_ / name, 2.0);
        env_ = {"HOME=" + home_.path().string(),
                "XDG_CONFIG_HOME=" + (home_ / "config").string(),
                "XDG_DATA_HOME=" + (home_ / "data").string(),
                "XDG_STATE_HOME=" + (home_ / "state").string(),
                "XDG_CACHE_HOME=" + (home_ / "cache").string(),
                "XDG_RUNTIME_DIR=" + runtime_.path().string(),
                "QT_QPA_PLATFORM=offscreen",
                "SDL_AUDIODRIVER=dummy",
                "PATH=/usr/bin:/bin"};
        std::filesystem::permissions(runtime_.path(), std::filesystem::perms::owner_all);
    }
    std::string Log() const { return ReadFile(home_ / "state/Lumenplayer/lumenplayer.log"); }
    std::filesystem::path Socket() const { return runtime_ / "LumenplayerSingleInstance"; }

    TempFolder home_, runtime_, program_dir_, media_;
    std::filesystem::path program_ = program_dir_ / "lumenplayer";
    std::vector<std::string> env_;
};

}  // namespace lumen::testing
