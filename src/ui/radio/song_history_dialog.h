// The Song History dialog (Ctrl+Shift+H): the titles internet streams announced, newest
// first; Ctrl+C or Copy puts a title on the clipboard, Clear empties the history.
#pragma once

#include <QDialog>
#include <vector>

#include "store/database.h"

class QListWidget;

namespace lumen {
class UiPort;
}

namespace lumen::radio {

class SongHistoryDialog : public QDialog {
    Q_OBJECT
public:
    SongHistoryDialog(UiPort& ui, QWidget* parent = nullptr);
    QListWidget* List() const { return list_; }

    void CopySelected();
    void ClearHistory();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Fill();

    UiPort& ui_;
    QListWidget* list_ = nullptr;
    std::vector<store::SongHistoryEntry> songs_;
};

// The line shown for one entry: the title, a tab and the local time.
std::string SongHistoryLine(const store::SongHistoryEntry& entry);

}  // namespace lumen::radio
