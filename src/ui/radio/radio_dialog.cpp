/*
 * Builds and drives the Internet Radio dialog. Its favourites tab edits the stored favourites
 * through keys, buttons and a context menu, and its search tab queries a station directory. The
 * favourites list is refilled from Favorites() after each change. Directory searches and stream
 * lookups run in a DirectoryTask on a worker. Their finishing step is posted back to the main
 * thread and runs only if the dialog still exists and request_ still matches, so a newer request,
 * StopWaiting or closing the dialog drops stale outcomes.
 */
#include "ui/radio/radio_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "base/entry_name.h"
#include "base/text_table.h"
#include "base/ui_port.h"
#include "playlist/playlist.h"
#include "radio/favorites.h"
#include "radio/favorites_files.h"
#include "radio/radio_search.h"
#include "radio/station_search.h"
#include "speech/speech_queue.h"
#include "ui/kit/combo_box.h"
#include "ui/kit/list_box.h"
#include "ui/kit/qt_text.h"
#include "ui/kit/tab_page.h"
#include "ui/radio/station_dialog.h"

namespace lumen::radio {

using kit::Q;
using kit::Tr;
using kit::Utf8;

namespace {

// The search fields take this many characters.
constexpr int kSearchLength = 255;

void Say(const char* key) {
    speech::speak(text::LookUpTextUtf8(key), true);
}

// Returns false only when there is no clipboard; callers turn that into a spoken failure.
bool PutOnClipboard(const std::string& text) {
    QClipboard* clipboard = QApplication::clipboard();
    if (clipboard == nullptr) return false;
    clipboard->setText(Q(text));
    return true;
}

// The leading stretch pushes every button added to the row against its right edge.
QHBoxLayout* ButtonRowOf(QVBoxLayout* layout) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    layout->addLayout(row);
    return row;
}

QPushButton* AddPageButton(QWidget* page, QHBoxLayout* row, const QString& object_name,
                           const QString& text) {
    auto* button = new QPushButton(text, page);
    button->setObjectName(object_name);
    // With autoDefault off, Enter in a list or edit is not taken by the nearest button.
    button->setAutoDefault(false);
    row->addWidget(button);
    return button;
}

// Runs `posted` on the main thread; nothing once the application is gone.
void PostToMainThread(std::function<void()> posted) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) return;
    // Giving the application object as context with a queued connection makes the functor run
    // later on the application's thread, even when it is called from a worker.
    QMetaObject::invokeMethod(app, std::move(posted), Qt::QueuedConnection);
}

}  // namespace

RadioDialog::RadioDialog(UiPort& ui, QWidget* parent)
    : kit::Dialog(parent, "radioDialog", Tr("Internet Radio")), ui_(ui) {
    setMinimumSize(300, 200);
    resize(560, 440);
    setSizeGripEnabled(true);

    tabs_ = AddTabs("radioTabs");
    BuildFavoritesTab();
    BuildSearchTab();
    AddButtonSpace();
    AddCloseButton();

    // Both tabs must already be built before these boxes are set. The country box gets an "(Any)"
    // entry first, so it shows something while the list loads.
    source_->setCurrentIndex(0);
    country_->addItem(Q("(Any)"));
    country_->setCurrentIndex(0);
    LoadCountries();
    // Shows the country field only when the selected source is Radio Browser.
    UpdateCountryControls();

    LoadFavorites();
    ShowFavorites(0);
    tabs_->setCurrentIndex(kFavoritesTab);
    SetFirstFocus(favorites_);
}

// Bumps request_ and drops the task, so any outcome already posted finds a mismatch or a dead
// guard and does nothing.
RadioDialog::~RadioDialog() {
    StopWaiting();
}

void RadioDialog::BuildFavoritesTab() {
    auto* page = kit::AddTabPage(tabs_, "favoritesPage", Tr("Favorites"));
    auto* layout = new QVBoxLayout(page);
    favorites_ = new kit::ListBox(page, "favoritesList", Tr("Favorites"));
    layout->addWidget(favorites_, 1);
    auto* hint = new QLabel(Tr("Enter = play, Delete = remove, Escape = close"), page);
    hint->setTextFormat(Qt::PlainText);
    layout->addWidget(hint);
    QHBoxLayout* row = ButtonRowOf(layout);
    add_button_ = AddPageButton(page, row, "addStationButton", Tr("&Add..."));
    QPushButton* import = AddPageButton(page, row, "importButton", Tr("&Import..."));
    QPushButton* export_button = AddPageButton(page, row, "exportButton", Tr("&Export..."));
    connect(add_button_, &QPushButton::clicked, this, [this] { AddStation(); });
    connect(import, &QPushButton::clicked, this, [this] { ImportFile(); });
    connect(export_button, &QPushButton::clicked, this, [this] { ExportFile(); });

    favorites_->OnActivate([](int row) { PlayFavorite(row); });
    // Each key handler returns true to mark the key as handled. The menu keys instead pass on
    // ShowFavoritesMenu's result, which is false when no row is selected.
    favorites_->OnKey(Qt::Key_F2, Qt::NoModifier, [this] {
        EditSelectedFavorite();
        return true;
    });
    favorites_->OnKey(Qt::Key_Delete, Qt::NoModifier, [this] {
        RemoveSelected();
        return true;
    });
    favorites_->OnKey(Qt::Key_Up, Qt::ControlModifier, [this] {
        MoveSelected(-1);
        return true;
    });
    favorites_->OnKey(Qt::Key_Down, Qt::ControlModifier, [this] {
        MoveSelected(+1);
        return true;
    });
    favorites_->OnKey(Qt::Key_C, Qt::ControlModifier, [this] {
        CopySelectedFavorite();
        return true;
    });
    favorites_->OnKey(Qt::Key_Menu, Qt::NoModifier, [this] { return ShowFavoritesMenu(); });
    favorites_->OnKey(Qt::Key_F10, Qt::ShiftModifier, [this] { return ShowFavoritesMenu(); });
    // Right-click raises the same menu as the Menu key and Shift+F10.
    favorites_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(favorites_, &QWidget::customContextMenuRequested, this,
            [this] { ShowFavoritesMenu(); });
}

void RadioDialog::BuildSearchTab() {
    auto* page = kit::AddTabPage(tabs_, "searchPage", Tr("Search"));
    auto* layout = new QVBoxLayout(page);

    source_ = new kit::ComboBox(page, "sourceBox", kit::WithoutMnemonic(Tr("&Source:")));
    // Items follow kStationSources order, so a source's index is what UpdateCountryControls and
    // ReadDirectorySearch compare with StationSource values.
    for (const char* source : kStationSources) source_->addItem(Q(source));
    kit::AddLabelledField(layout, Tr("&Source:"), source_, kit::LabelPlace::kBeside);

    auto* search_row = new QHBoxLayout;
    search_edit_ = new QLineEdit(page);
    search_edit_->setObjectName("searchText");
    search_edit_->setMaxLength(kSearchLength);
    search_edit_->setAccessibleName(Tr("Search"));
    auto* search_button = new QPushButton(Tr("&Search"), page);
    search_button->setObjectName("searchButton");
    search_button->setAutoDefault(false);
    search_row->addWidget(search_edit_, 1);
    search_row->addWidget(search_button);
    layout->addLayout(search_row);
    OnEnter(search_edit_, [this] { Search(); });
    connect(search_button, &QPushButton::clicked, this, [this] { Search(); });

    country_ = new kit::ComboBox(page, "countryBox", kit::WithoutMnemonic(Tr("Co&untry:")));
    // Editable so that a country can be typed; NoInsert keeps the typed text out of the list.
    country_->setEditable(true);
    country_->setInsertPolicy(QComboBox::NoInsert);
    country_->lineEdit()->setMaxLength(kSearchLength);
    country_label_ =
        kit::AddLabelledField(layout, Tr("Co&untry:"), country_, kit::LabelPlace::kBeside);
    // Enter in the typed country searches, as in the search text.
    OnEnter(country_->lineEdit(), [this] { Search(); });

    results_list_ = new kit::ListBox(page, "resultsList", kit::WithoutMnemonic(Tr("S&tations:")));
    kit::AddLabelledField(layout, Tr("S&tations:"), results_list_, kit::LabelPlace::kAbove);
    layout->setStretchFactor(results_list_, 1);
    auto* hint = new QLabel(Tr("Enter = play, Escape = close"), page);
    hint->setTextFormat(Qt::PlainText);
    layout->addWidget(hint);
    QHBoxLayout* row = ButtonRowOf(layout);
    QPushButton* add = AddPageButton(page, row, "addResultButton", Tr("Add to &Favorites"));
    connect(add, &QPushButton::clicked, this, [this] { AddSelectedResult(); });

    connect(source_, &QComboBox::currentIndexChanged, this, [this] { UpdateCountryControls(); });
    results_list_->OnActivate([this](int row) { PlayResult(row); });
    results_list_->OnKey(Qt::Key_C, Qt::ControlModifier, [this] {
        CopyResult(results_list_->currentRow());
        return true;
    });
    results_list_->OnKey(Qt::Key_Menu, Qt::NoModifier, [this] { return ShowResultsMenu(); });
    results_list_->OnKey(Qt::Key_F10, Qt::ShiftModifier, [this] { return ShowResultsMenu(); });
    results_list_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(results_list_, &QWidget::customContextMenuRequested, this,
            [this] { ShowResultsMenu(); });
}

// ---- Favourites ----------------------------------------------------------------------------

void RadioDialog::ShowFavorites(int select) {
    std::vector<std::string> names;
    for (const store::RadioFavorite& favorite : Favorites()) names.push_back(favorite.name);
    favorites_->SetLines(names);
    if (names.empty()) return;
    // Out-of-range selections are clamped: with 3 favourites, select 5 picks row 2 and -1 picks
    // row 0.
    favorites_->SetCurrent(std::clamp(select, 0, static_cast<int>(names.size()) - 1));
}

void RadioDialog::MoveSelected(int direction) {
    // A negative target leaves the list untouched.
    const int target = MoveFavorite(favorites_->currentRow(), direction);
    if (target >= 0) ShowFavorites(target);
}

void RadioDialog::RemoveSelected() {
    const int row = favorites_->currentRow();
    // Success is read from the size rather than from RemoveFavorite's return, which is the row to
    // select next. An unchanged size leaves the list as it is.
    const size_t before = Favorites().size();
    const int next = RemoveFavorite(row);
    if (Favorites().size() == before) return;
    std::vector<std::string> names;
    for (const store::RadioFavorite& favorite : Favorites()) names.push_back(favorite.name);
    favorites_->ShowLinesAfterRemoval(names, next);
}

void RadioDialog::CopySelectedFavorite() {
    CopyFavoriteUrl(favorites_->currentRow(), PutOnClipboard);
}

void RadioDialog::EditSelectedFavorite() {
    const int row = favorites_->currentRow();
    if (row < 0 || row >= static_cast<int>(Favorites().size())) return;
    // The favourite is copied, so the form does not hold a reference into the list while it is
    // open.
    const store::RadioFavorite favorite = Favorites()[static_cast<size_t>(row)];
    StationDialog form(ui_, StationDialog::Form::kEdit, favorite.name, favorite.url, this);
    if (form.exec() != QDialog::Accepted) return;
    // The list is refilled only when EditFavorite reports a change, and the edited row stays
    // selected.
    if (EditFavorite(row, form.Name(), form.Url())) ShowFavorites(row);
}

void RadioDialog::AddStation() {
    std::string initial;
    // Only a current playlist entry that is a web address fills in the form; otherwise the form
    // opens empty.
    if (playlist::HasCurrentItem() && IsWebAddress(playlist::CurrentEntry()))
        initial = playlist::CurrentEntry();
    if (!AddStationWithDialog(ui_, initial, this)) return;
    // Reloads the favourites so that the list below includes the added station.
    LoadFavorites();
    // The new station is the one with the highest id.
    const auto& list = Favorites();
    // Finds the highest id: with ids 3, 7 and 5 at rows 0 to 2, it picks row 1. An empty list
    // gives end(), which is mapped to row 0.
    const auto newest = std::max_element(list.begin(), list.end(),
                                         [](const auto& a, const auto& b) { return a.id < b.id; });
    ShowFavorites(newest == list.end() ? 0 : static_cast<int>(newest - list.begin()));
    Say("Station added");
}

void RadioDialog::ImportFile() {
    const std::vector<std::string> filters = {
        text::LookUpText("Playlist Files") + " (*.m3u *.m3u8 *.pls)",
        text::LookUpText("M3U Playlists") + " (*.m3u *.m3u8)",
        text::LookUpText("PLS Playlists") + " (*.pls)",
        text::LookUpText("All Files") + " (*)",
    };
    const std::vector<std::string> chosen =
        ui_.ChooseFilesToOpen(Utf8(kit::WithoutMnemonic(Tr("&Import..."))), filters, false);
    // An empty result means the chooser was cancelled.
    if (chosen.empty()) return;
    ImportFavorites(chosen.front());
    // Keeps the current row; ShowFavorites clamps it if the list shrank, and clamps -1 to 0.
    ShowFavorites(favorites_->currentRow());
}

void RadioDialog::ExportFile() {
    if (Favorites().empty()) {
        ExportFavorites({});  // says there is nothing to export
        return;
    }
    QFileDialog chooser(this, kit::WithoutMnemonic(Tr("&Export...")));
    chooser.setAcceptMode(QFileDialog::AcceptSave);
    chooser.setNameFilters({Tr("M3U Playlist") + " (*.m3u)", Tr("All Files") + " (*)"});
    // Appends .m3u to a name typed without an extension.
    chooser.setDefaultSuffix("m3u");
    chooser.selectFile("radio_favorites.m3u");
    // Returns on cancel, or when no file came back.
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return;
    ExportFavorites(Utf8(chooser.selectedFiles().front()));
}

bool RadioDialog::ShowFavoritesMenu() {
    const int row = favorites_->currentRow();
    // With nothing selected, no menu opens and the handler reports the key as unhandled.
    if (row < 0) return false;
    // Commands start at 1 because ShowPopupMenu returns 0 for a dismissed menu, which falls
    // through to default.
    enum { kPlay = 1, kEdit, kRemove, kUp, kDown, kCopy };
    const int chosen = ui_.ShowPopupMenu(text::LookUpText("Favorites"),
                                         {{text::LookUpText("&Play\tEnter"), kPlay},
                                          {text::LookUpText("&Edit...\tF2"), kEdit},
                                          {text::LookUpText("&Remove\tDelete"), kRemove},
                                          {text::LookUpText("Move &Up\tCtrl+Up"), kUp},
                                          {text::LookUpText("Move &Down\tCtrl+Down"), kDown},
                                          {text::LookUpText("&Copy URL\tCtrl+C"), kCopy}});
    switch (chosen) {
        case kPlay:
            PlayFavorite(row);
            break;
        case kEdit:
            EditSelectedFavorite();
            break;
        case kRemove:
            RemoveSelected();
            break;
        case kUp:
            MoveSelected(-1);
            break;
        case kDown:
            MoveSelected(+1);
            break;
        case kCopy:
            CopySelectedFavorite();
            break;
        default:
            break;
    }
    return true;
}

// ---- Search --------------------------------------------------------------------------------

void RadioDialog::UpdateCountryControls() {
    // The country filter applies only to Radio Browser; for every other source, its label and box
    // are hidden.
    const bool radio_browser =
        source_->currentIndex() == static_cast<int>(StationSource::kRadioBrowser);
    country_label_->setVisible(radio_browser);
    country_->setVisible(radio_browser);
}

void RadioDialog::LoadCountries() {
    // A list that is already loaded fills the box at once. Otherwise the load's callback posts to
    // the main thread and checks the QPointer, in case the dialog closed in the meantime.
    if (CountriesLoaded()) {
        FillCountryCombo();
        return;
    }
    QPointer<RadioDialog> guard(this);
    StartCountryListLoad([guard] {
        PostToMainThread([guard] {
            if (guard) guard->FillCountryCombo();
        });
    });
}

void RadioDialog::FillCountryCombo() {
    // The shown text is cut to the field's length and saved so it can be restored after clear().
    const QString shown = country_->currentText().left(kSearchLength);
    country_->clear();
    for (const std::string& entry : CountryComboEntries()) country_->addItem(Q(entry));
    // An empty field selects the first entry. Typed text that exactly matches an entry selects it;
    // otherwise the text is put back as edit text, so "Fra" typed before the list loaded stays
    // "Fra".
    const int at = shown.isEmpty() ? 0 : country_->findText(shown, Qt::MatchExactly);
    if (at >= 0)
        country_->setCurrentIndex(at);
    else
        country_->setEditText(shown);
}

void RadioDialog::Search() {
    // Refreshed first, so the country box's visibility matches the source being searched.
    UpdateCountryControls();
    DirectorySearch search;
    // Fills `search`, and returns false when there is nothing to search for.
    if (!ReadDirectorySearch(source_->currentIndex(), Utf8(search_edit_->text()),
                             Utf8(country_->currentText()), search)) {
        Say("Enter a search term");
        return;
    }
    // Old results are cleared up front, so no row refers to the previous list while the request
    // runs.
    results_.clear();
    results_list_->SetLines({});
    // The work lambda runs on the worker with its own copy of `search`. It returns a finish
    // functor that runs on the main thread and moves the results into ShowResults.
    RunOffThread(Tr("Searching"), [this, search]() -> DirectoryTask::Finish {
        std::vector<StationResult> found = RunDirectorySearch(search);
        return [this, found = std::move(found)]() mutable { ShowResults(std::move(found)); };
    });
}

void RadioDialog::ShowResults(std::vector<StationResult> results) {
    // Clears the busy state and drops the finished task before showing anything.
    StopWaiting();
    results_ = std::move(results);
    if (results_.empty()) {
        Say("No stations found");
        return;
    }
    std::vector<std::string> lines;
    for (const StationResult& result : results_) lines.push_back(StationResultText(result));
    // The count is spoken before the list is filled and focused.
    speech::speak(SearchOutcomeText(results_.size()), true);
    results_list_->SetLines(lines);
    results_list_->SetCurrent(0);
    results_list_->setFocus();
}

void RadioDialog::WithResultUrl(int row, UseUrl use) {
    if (row < 0 || row >= static_cast<int>(results_.size())) return;
    // The result is copied because a new search can replace results_ before the worker reads it.
    const StationResult result = results_[static_cast<size_t>(row)];
    // Stream lookups pass an empty busy text.
    RunOffThread({}, [this, result, use = std::move(use)]() -> DirectoryTask::Finish {
        std::vector<StreamOption> options = FindResultStreams(result);
        return [this, options = std::move(options), use] {
            StopWaiting();
            if (options.empty()) {
                // No streams: the URL is empty and dismissed is false, which callers treat as a
                // failure.
                use({}, false);
                return;
            }
            const std::string url = ChooseStreamOption(options, ui_);
            // An empty choice counts as dismissed.
            use(url, url.empty());
        };
    });
}

void RadioDialog::PlayResult(int row) {
    // A dismissed choice stays silent; only a failed lookup is reported.
    WithResultUrl(row, [](const std::string& url, bool dismissed) {
        if (!url.empty())
            PlayStream(url);
        else if (!dismissed)
            Say("Could not get stream URL");
    });
}

void RadioDialog::CopyResult(int row) {
    // Dismissal is ignored here, so a dismissed menu also says the URL could not be got.
    WithResultUrl(row, [](const std::string& url, bool) {
        if (!url.empty() && PutOnClipboard(url))
            Say("URL copied");
        else
            Say("Could not get stream URL");
    });
}

void RadioDialog::AddSelectedResult() {
    const int row = results_list_->currentRow();
    if (row < 0 || row >= static_cast<int>(results_.size())) {
        Say("Select a station first");
        return;
    }
    // The name is read now, because results_ can change before the stream lookup finishes.
    const std::string name = results_[static_cast<size_t>(row)].name;
    WithResultUrl(row, [this, name](const std::string& url, bool dismissed) {
        // Only a dismissed choice stops the add.
        if (dismissed) return;
        AddResultToFavorites(name, url);
        // Refills the favourites list, keeping its current row, so the other tab shows the new
        // entry.
        ShowFavorites(favorites_->currentRow());
    });
}

bool RadioDialog::ShowResultsMenu() {
    const int row = results_list_->currentRow();
    if (row < 0) return false;
    enum { kPlay = 1, kCopy, kAdd };
    const int chosen = ui_.ShowPopupMenu(text::LookUpText("Search"),
                                         {{text::LookUpText("&Play\tEnter"), kPlay},
                                          {text::LookUpText("&Copy URL\tCtrl+C"), kCopy},
                                          {text::LookUpText("Add to &Favorites"), kAdd}});
    if (chosen == kPlay) PlayResult(row);
    if (chosen == kCopy) CopyResult(row);
    if (chosen == kAdd) AddSelectedResult();
    return true;
}

// ---- Work off the user-interface thread ----------------------------------------------------

void RadioDialog::RunOffThread(const QString& busy_text, DirectoryTask::Work work) {
    // Any earlier request is stopped first, so at most one task exists and only the newest outcome
    // can run.
    StopWaiting();
    // finish runs only if request_ still equals this value when the posted call arrives. For
    // example, request 4 arriving after a later search made request 6 is dropped.
    const unsigned request = ++request_;
    // The callback given to BeginBusy stops the request.
    BeginBusy(busy_text, [this] { StopWaiting(); });
    QPointer<RadioDialog> guard(this);
    task_ = std::make_unique<DirectoryTask>(
        std::move(work), [guard, request](DirectoryTask::Finish finish) {
            PostToMainThread([guard, request, finish = std::move(finish)] {
                if (guard && guard->request_ == request) finish();
            });
        });
    // A task that failed to start clears the busy state at once, since no outcome will come.
    if (!task_->Started()) StopWaiting();
}

void RadioDialog::StopWaiting() {
    // Bumping before the reset invalidates any finish already queued.
    ++request_;
    task_.reset();
    EndBusy();
}

void ShowRadioDialog(UiPort& ui, QWidget* parent) {
    RadioDialog dialog(ui, parent);
    dialog.exec();
}

}  // namespace lumen::radio
