// The Song History dialog (Ctrl+Shift+H): the titles internet streams announced, newest
// first; Ctrl+C or Copy puts a title on the clipboard, Clear empties the history.
#pragma once

#include <QString>
#include <ctime>
#include <vector>

#include "store/database.h"
#include "ui/kit/dialog.h"

namespace lumen {
class UiPort;
}

namespace lumen::kit {
class ListBox;
}

namespace lumen::radio {

class SongHistoryDialog : public kit::Dialog {
    Q_OBJECT
public:
    SongHistoryDialog(UiPort& ui, QWidget* parent = nullptr);
    kit::ListBox* List() const { return list_; }

    void CopySelected();
    void ClearHistory();

private:
    void Fill();

    UiPort& ui_;
    kit::ListBox* list_ = nullptr;
    std::vector<store::SongHistoryEntry> songs_;
};

// The line shown for one entry: the title, a tab and the local time to the second.
std::string SongHistoryLine(const store::SongHistoryEntry& entry);
// What a screen reader says for it: the title, then the time to the minute, with the date
// only when it is not the day of `now`. Seconds and the year of today are noise when heard.
std::string SpokenSongHistoryLine(const store::SongHistoryEntry& entry, std::time_t now);

}  // namespace lumen::radio
