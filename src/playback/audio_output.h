// Starting and stopping audio output, the output device (chosen by name, switched from a
// menu), and the format-module report.
#pragma once

#include <string>
#include <vector>

namespace lumen::playback {

// Applies the buffer, update period and volume curve, then starts output on the stored device
// (or the default one, forgetting a device that has gone). False after an error box.
bool StartOutput();
void StopOutput();

// Device index of a stored name (-1 for empty or unknown), and the name of an index.
int DeviceIndexOfName(const std::string& name);
std::string DeviceNameOfIndex(int index);

struct DeviceMenuItem {
    std::string name;
    int command;  // 5000 + device index
    bool checked;
};
std::vector<DeviceMenuItem> DeviceMenuItems();

// Command 5000 + index: switches and announces the outcome.
void SwitchDevice(int index);
// Frees and re-initialises output on `index`, reopening what was playing at its position.
bool ReinitialiseOnDevice(int index);

// "Loaded: ...\nFailed: ..." of the format modules.
std::string PluginReportText();

}  // namespace lumen::playback
