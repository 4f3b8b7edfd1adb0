// Whether a screen reader is running: the desktop's accessibility bus says so
// (org.a11y.Status.ScreenReaderEnabled), or an Orca process runs.
#pragma once

#include <filesystem>

namespace lumen::speech {

bool ScreenReaderRunning();

// The two checks on their own.
bool ScreenReaderEnabledOnAccessibilityBus();
bool OrcaProcessRunning(const std::filesystem::path& proc_root = "/proc");

}  // namespace lumen::speech
