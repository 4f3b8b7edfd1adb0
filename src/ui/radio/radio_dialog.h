// The "Internet Radio" dialog (Ctrl+R): the favourites on one tab, a station directory search
// on the other. Playing a station leaves it open. Directory requests run on a worker thread:
// the dialog keeps answering keys, says "Searching" once, and Escape leaves it at any time
// (the outcome of a request still running is then dropped).
#pragma once

#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "radio/directory_task.h"
#include "radio/station_scan.h"
#include "ui/kit/dialog.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace lumen {
class UiPort;
}

namespace lumen::kit {
class ComboBox;
class ListBox;
}  // namespace lumen::kit

namespace lumen::radio {

class RadioDialog : public kit::Dialog {
    Q_OBJECT
public:
    enum Tab { kFavoritesTab = 0, kSearchTab = 1 };

    explicit RadioDialog(UiPort& ui, QWidget* parent = nullptr);
    ~RadioDialog() override;

    QTabWidget* Tabs() const { return tabs_; }
    kit::ListBox* FavoritesList() const { return favorites_; }
    kit::ListBox* ResultsList() const { return results_list_; }
    kit::ComboBox* SourceBox() const { return source_; }
    kit::ComboBox* CountryBox() const { return country_; }
    QLineEdit* SearchEdit() const { return search_edit_; }
    QPushButton* AddButton() const { return add_button_; }
    // True while a directory request runs.
    bool Waiting() const { return task_ != nullptr; }

    // The Search button.
    void Search();
    // The "Add to Favorites" button.
    void AddSelectedResult();
    // The Add... button: the Add Radio Station dialog, with the playing stream filled in.
    void AddStation();
    // F2: the Edit Station form for the selected favourite.
    void EditSelectedFavorite();
    // Refills the country box from the loaded country list, keeping what it shows.
    void FillCountryCombo();

private:
    void BuildFavoritesTab();
    void BuildSearchTab();
    void ShowFavorites(int select);
    void UpdateCountryControls();
    void LoadCountries();
    void ShowResults(std::vector<StationResult> results);

    // Finds the streams of result `row` off this thread, lets the user choose among several,
    // and calls `use` with the URL (empty when none was found) and whether the choice menu was
    // dismissed.
    using UseUrl = std::function<void(const std::string& url, bool dismissed)>;
    void WithResultUrl(int row, UseUrl use);
    void PlayResult(int row);
    void CopyResult(int row);
    // Runs `work` on a worker with the busy state up (`busy_text` said once); its outcome runs
    // here unless the dialog closed or another request replaced it first.
    void RunOffThread(const QString& busy_text, DirectoryTask::Work work);
    void StopWaiting();

    void MoveSelected(int direction);
    void RemoveSelected();
    void CopySelectedFavorite();
    void ImportFile();
    void ExportFile();
    bool ShowFavoritesMenu();
    bool ShowResultsMenu();

    UiPort& ui_;
    QTabWidget* tabs_ = nullptr;
    kit::ListBox* favorites_ = nullptr;
    QPushButton* add_button_ = nullptr;
    kit::ComboBox* source_ = nullptr;
    QLineEdit* search_edit_ = nullptr;
    QLabel* country_label_ = nullptr;
    kit::ComboBox* country_ = nullptr;
    kit::ListBox* results_list_ = nullptr;

    std::vector<StationResult> results_;
    std::unique_ptr<DirectoryTask> task_;
    // Tells an outcome from a request that was replaced or stopped.
    unsigned request_ = 0;
};

// Runs the dialog modally over `parent`.
void ShowRadioDialog(UiPort& ui, QWidget* parent);

}  // namespace lumen::radio
