// Names of playlist entries (local paths or web addresses) as they are shown and spoken.
#pragma once

#include <string>
#include <string_view>

namespace lumen {

// The text after the last slash or backslash of `entry`; the whole entry when it has neither.
std::string EntryFileName(const std::string& entry);

// The lower-case extension of the entry's file name, from its last "." (".mp3"); empty when
// the name has none.
std::string EntryExtension(std::string_view entry);

// True for an http://, https:// or ftp:// address (letter case ignored).
bool IsWebAddress(std::string_view entry);

}  // namespace lumen
