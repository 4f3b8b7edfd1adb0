// The user's radio favourites: the list as the database orders it, and the operations the
// radio dialog and the main window's "Add Stream to Favorites" command run on it, each with
// its spoken confirmation. Main thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "store/database.h"

namespace lumen::radio {

// The list as last loaded: sort order, then name without regard to case.
const std::vector<store::RadioFavorite>& Favorites();
// Reloads the list from the database (empty when it is not open).
void LoadFavorites();

// Replaces the play queue with the favourite's URL and plays it.
void PlayFavorite(int index);

// Places text on the clipboard; false when it could not be opened.
using ClipboardWriter = std::function<bool(const std::string& text)>;
// Announces "URL copied" once the URL is on the clipboard.
void CopyFavoriteUrl(int index, const ClipboardWriter& write_clipboard);

// Moves the entry one place up (-1) or down (+1), renumbers the whole list 1 ... n and
// announces the move. The index to select afterwards, or -1 when nothing moved.
int MoveFavorite(int index, int direction);

// Stores the new name and URL (blanks at both ends stripped). Both empty or a failed update:
// nothing changes, nothing is said, false.
bool EditFavorite(int index, const std::string& name, const std::string& url);

// Removes the entry without asking; the index to select afterwards (the same place, or the
// last entry), -1 when nothing was removed or the list is now empty.
int RemoveFavorite(int index);

// Adds a chosen search result; `url` empty means no stream was found.
void AddResultToFavorites(const std::string& name, const std::string& url);

// Opens the station dialog with the URL filled in; true when it ended with OK (the dialog
// stored the favourite itself).
using AddStationDialog = std::function<bool(const std::string& url)>;
// The main window's command: the current queue entry, when it is a stream that is not yet a
// favourite, goes through the station dialog.
void AddPlayingStreamToFavorites(const AddStationDialog& open_dialog);

}  // namespace lumen::radio
