// Keeps a secret (the YouTube API key) out of the settings file in the clear: in the desktop's
// Secret Service when one answers, otherwise encrypted (AES-256-GCM) with a random key kept in
// a file only its owner can read.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace lumen::platform {

// Protects `plain` under `name` and returns the text to store in the settings file. Never
// returns the plain text; an empty string when the secret could not be protected at all.
std::string ProtectSecret(std::string_view name, std::string_view plain);

// Gives back the secret behind a stored text. A value in none of the protected forms is a plain
// value typed into the file by hand and is returned as it is; a protected value that cannot be
// opened (other key, tampered, service gone) gives an empty string.
std::string UnprotectSecret(std::string_view name, std::string_view stored);

// The key file: $XDG_DATA_HOME/Lumenplayer/secret.key.
std::filesystem::path SecretKeyFile();

// Whether the Secret Service is tried at all (true by default). Tests turn it off so they
// never touch a real keyring.
void SetSecretServiceAllowed(bool allowed);

}  // namespace lumen::platform
