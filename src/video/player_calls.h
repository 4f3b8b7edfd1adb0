// Small calls on the one player, for the engine's own files. Each does nothing (and reports
// failure) while no player exists. Main thread.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>

namespace lumen::video {

// A command given as its words; true when the player returns success.
bool RunPlayerCommand(std::initializer_list<const char*> words);
bool SetPlayerString(const char* property, const std::string& value);
bool SetPlayerFlag(const char* property, bool value);
bool SetPlayerDouble(const char* property, double value);
// A property as text; nullopt when the player has none (or no player exists).
std::optional<std::string> PlayerString(const char* property);

}  // namespace lumen::video
