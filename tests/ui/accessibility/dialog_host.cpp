// Opens one of the program's dialogs, with a little data to show, for the accessibility test
// (check_dialogs.py), and reports on standard output when it is open and when it has closed.
//   lumen_dialog_host --list         one line per dialog: name, tab, the keys its lists take
//   lumen_dialog_host --list-faulty  the same for dialogs built wrong on purpose, with a third
//                                    column naming the check each one must fail
//   lumen_dialog_host NAME [--cue]   opens dialog NAME (with --cue, once a line comes on
//                                    standard input); exits once it has closed
// Every dialog of the program has one row in kDialogs.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>

#include <unistd.h>

#include "base/text_table.h"
#include "base/ui_port.h"
#include "hotkeys/global_hotkeys.h"
#include "net/web_config.h"
#include "playlist/playlist.h"
#include "scheduler/event_form.h"
#include "store/database.h"
#include "ui/hotkeys/edit_hotkey_dialog.h"
#include "ui/hotkeys/global_hotkeys_page.h"
#include "ui/kit/list_box.h"
#include "ui/options/options_dialog.h"
#include "ui/podcasts/add_podcast_dialog.h"
#include "ui/qt_ui_port.h"
#include "ui/radio/station_dialog.h"
#include "ui/scheduler/scheduled_event_dialog.h"
#include "ui/updater/update_progress_dialog.h"
#include "ui/youtube/youtube_dialog.h"

namespace {

using lumen::DialogId;
using lumen::QtUiPort;
using lumen::text::LookUpText;

struct DialogRow {
    const char* name;
    // Keys the test tries in the dialog's list: "delete" (removes the current line).
    const char* list_keys;
    std::function<void(QtUiPort&)> open;
};

// The options dialog opened on page `page`, with three hotkeys on its hotkey page.
void OpenOptions(int page) {
    static lumen::hotkeys::HotkeyState state;
    state.hotkeys = {{state.TakeId(), 3, 'P', 0}, {state.TakeId(), 2, 'N', 5}};
    lumen::options::OptionsContext context;
    context.hotkeys = &state;
    lumen::options::OptionsDialog dialog(context);
    dialog.ShowPage(page);
    dialog.exec();
}

const DialogRow kDialogs[] = {
    {"bookmarks", "delete", [](QtUiPort& ui) { ui.OpenDialog(DialogId::kBookmarks); }},
    {"playlist-manager", "delete", [](QtUiPort& ui) { ui.OpenDialog(DialogId::kPlaylistManager); }},
    {"song-history", "", [](QtUiPort& ui) { ui.OpenDialog(DialogId::kSongHistory); }},
    {"internet-radio", "delete", [](QtUiPort& ui) { ui.OpenDialog(DialogId::kRadio); }},
    {"add-radio-station", "",
     [](QtUiPort& ui) { ui.AddRadioStation("http://radio.example.com:8000/radio.mp3"); }},
    {"edit-station", "",
     [](QtUiPort& ui) {
         lumen::radio::StationDialog form(ui, lumen::radio::StationDialog::Form::kEdit, "Jazz FM",
                                          "http://jazz.example/live");
         form.exec();
     }},
    {"open-url", "",
     [](QtUiPort& ui) {
         ui.AskText("openUrlDialog", LookUpText("Open URL"),
                    LookUpText("Enter stream &URL (http/https):"), "");
     }},
    {"jump-to-time", "",
     [](QtUiPort& ui) {
         ui.AskText("jumpToTimeDialog", LookUpText("Jump to Time"),
                    LookUpText("Enter &time (mm:ss or hh:mm:ss):"), "1:23");
     }},
    {"save-effect-preset", "",
     [](QtUiPort& ui) {
         ui.AskText("savePresetDialog", LookUpText("Save Effect Preset"),
                    LookUpText("Preset &name:"), "");
     }},
    {"track-information", "",
     [](QtUiPort& ui) { ui.ShowTextWindow(LookUpText("Title"), "Artist - A Song"); }},
    {"global-hotkeys", "delete",
     [](QtUiPort&) {
         static lumen::hotkeys::HotkeyState state;
         state.hotkeys = {{state.TakeId(), 3, 'P', 0},
                          {state.TakeId(), 2, 'N', 5},
                          {state.TakeId(), 6, 0x70, 13}};
         lumen::GlobalHotkeysDialog dialog(state, nullptr, [] {});
         dialog.exec();
     }},
    {"youtube", "",
     [](QtUiPort&) {
         lumen::youtube::YouTubeDialog dialog(nullptr, [](const std::string&) {});
         dialog.exec();
     }},
    {"scheduler", "delete", [](QtUiPort& ui) { ui.OpenDialog(DialogId::kScheduler); }},
    {"add-scheduled-event", "",
     [](QtUiPort& ui) {
         const auto favorites = lumen::store::ListFavorites();
         lumen::scheduler::ScheduledEventDialog dialog(
             ui, lumen::scheduler::NewEventForm(std::time(nullptr), "/music/Book.mp3", favorites),
             favorites);
         dialog.exec();
     }},
    {"edit-scheduled-event", "",
     [](QtUiPort& ui) {
         const auto favorites = lumen::store::ListFavorites();
         const auto events = lumen::store::ListScheduledEvents();
         lumen::scheduler::ScheduledEventDialog dialog(
             ui, lumen::scheduler::FormOfEvent(events.back(), favorites), favorites);
         dialog.exec();
     }},
    {"podcasts", "", [](QtUiPort& ui) { ui.OpenDialog(DialogId::kPodcasts); }},
    {"add-podcast", "",
     [](QtUiPort& ui) {
         lumen::podcasts::AddPodcastDialog dialog(ui);
         dialog.exec();
     }},
    {"update-question", "",
     [](QtUiPort&) {
         lumen::updater::QtUpdaterDialogs dialogs(nullptr);
         dialogs.AskToInstall(LookUpText("Update Available"),
                              LookUpText("A new version of Lumenplayer is available!"));
     }},
    // Cancel only asks the download to stop; the updater closes the window once it has.
    {"downloading-update", "",
     [](QtUiPort&) {
         lumen::updater::UpdateProgressDialog dialog([&dialog] {
             QTimer::singleShot(0, &dialog, [&dialog] { dialog.done(QDialog::Rejected); });
         });
         dialog.ShowProgress(40, "Downloading: 1.0 MB / 2.5 MB (40%)");
         dialog.exec();
     }},
    {"options-playback", "", [](QtUiPort&) { OpenOptions(0); }},
    {"options-recording", "", [](QtUiPort&) { OpenOptions(1); }},
    {"options-downloads", "", [](QtUiPort&) { OpenOptions(2); }},
    {"options-speech", "", [](QtUiPort&) { OpenOptions(3); }},
    {"options-movement", "", [](QtUiPort&) { OpenOptions(4); }},
    {"options-global-hotkeys", "", [](QtUiPort&) { OpenOptions(5); }},
    {"options-effects", "", [](QtUiPort&) { OpenOptions(6); }},
    {"options-advanced", "", [](QtUiPort&) { OpenOptions(7); }},
    {"options-youtube", "", [](QtUiPort&) { OpenOptions(8); }},
    {"options-soundtouch", "", [](QtUiPort&) { OpenOptions(9); }},
    {"options-speedy", "", [](QtUiPort&) { OpenOptions(10); }},
    {"options-signalsmith", "", [](QtUiPort&) { OpenOptions(11); }},
    {"options-midi", "", [](QtUiPort&) { OpenOptions(12); }},
    {"assign-global-hotkey", "",
     [](QtUiPort&) {
         lumen::hotkeys::Hotkey record{1, 3, 'P', 0};
         lumen::EditHotkeyDialog dialog(record, true);
         dialog.exec();
     }},
};

// Dialogs that each break one rule, so that the test is seen to catch it.
struct FaultyRow {
    const char* name;
    const char* list_keys;
    const char* failed_check;  // as check_dialogs.py names it
    std::function<void(QDialog&, QVBoxLayout&)> build;
};

QListWidget* PlainList(QDialog& dialog, QVBoxLayout& layout) {
    auto* list = new QListWidget(&dialog);
    list->setAccessibleName("Things");
    list->addItems({"one", "two", "three"});
    layout.addWidget(list);
    return list;
}

// Escape does nothing here.
class NoEscapeFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* event) override {
        return event->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
    }
};

const FaultyRow kFaultyDialogs[] = {
    {"unnamed-edit", "", "names",
     [](QDialog& dialog, QVBoxLayout& layout) {
         auto* edit = new QLineEdit(&dialog);
         layout.addWidget(edit);
         edit->setFocus();
     }},
    {"list-without-current-line", "", "current line",
     [](QDialog& dialog, QVBoxLayout& layout) {
         PlainList(dialog, layout);
         auto* button = new QPushButton("OK", &dialog);
         layout.addWidget(button);
         button->setFocus();
     }},
    {"plain-combo-box", "", "combo value",
     [](QDialog& dialog, QVBoxLayout& layout) {
         auto* label = new QLabel("&Show:", &dialog);
         auto* combo = new QComboBox(&dialog);
         combo->addItems({"Current file", "All bookmarks"});
         label->setBuddy(combo);
         layout.addWidget(label);
         layout.addWidget(combo);
         combo->setFocus();
     }},
    {"focus-on-bare-list", "", "focus",
     [](QDialog& dialog, QVBoxLayout& layout) {
         QListWidget* list = PlainList(dialog, layout);
         list->setCurrentRow(1);
         list->setFocus();
     }},
    {"delete-rebuilds-the-list", "delete", "delete",
     [](QDialog& dialog, QVBoxLayout& layout) {
         auto* list = new lumen::kit::ListBox(&dialog, "things", "Things");
         list->SetLines({"one", "two", "three"});
         layout.addWidget(list);
         list->setFocus();
         // Delete refills the list with new items, as the dialogs did before the kit.
         list->OnKey(Qt::Key_Delete, Qt::NoModifier, [list] {
             const int row = list->currentRow();
             QStringList rest;
             for (int i = 0; i < list->count(); ++i)
                 if (i != row) rest << list->item(i)->text();
             list->clear();
             list->addItems(rest);
             list->setCurrentRow(std::min(row, list->count() - 1));
             return true;
         });
     }},
    {"plain-tab-pages", "", "page",
     [](QDialog& dialog, QVBoxLayout& layout) {
         // Pages that are plain widgets: the screen reader skips them and never says which
         // page the focus went to.
         auto* tabs = new QTabWidget(&dialog);
         tabs->tabBar()->setFocusPolicy(Qt::NoFocus);
         for (const char* title : {"First", "Second"}) {
             auto* page = new QWidget(tabs);
             auto* page_layout = new QVBoxLayout(page);
             auto* edit = new QLineEdit(page);
             edit->setAccessibleName(QString(title) + " text");
             page_layout->addWidget(edit);
             tabs->addTab(page, title);
         }
         layout.addWidget(tabs);
         tabs->widget(0)->findChild<QLineEdit*>()->setFocus();
     }},
    {"escape-ignored", "", "escape",
     [](QDialog& dialog, QVBoxLayout& layout) {
         auto* button = new QPushButton("OK", &dialog);
         layout.addWidget(button);
         button->setFocus();
         button->installEventFilter(new NoEscapeFilter(&dialog));
     }},
};

void OpenFaulty(const FaultyRow& row) {
    QDialog dialog;
    dialog.setWindowTitle(row.name);
    auto* layout = new QVBoxLayout(&dialog);
    row.build(dialog, *layout);
    // A dialog that ignores Escape still ends when the test is done with it.
    QTimer::singleShot(30000, &dialog, &QDialog::reject);
    dialog.exec();
}

// Something in each list: three entries, the first one playing; bookmarks of it and of
// another file; two songs; three radio favourites; two scheduled events, the second from a
// favourite; two podcast subscriptions.
void MakeData(const std::filesystem::path& folder) {
    lumen::store::OpenDatabase(folder / "Lumenplayer.db");
    lumen::store::AddBookmark("/music/Book.mp3", 754.9);
    lumen::store::AddBookmark("/music/Other.mp3", 10);
    lumen::store::AddBookmark("/music/Book.mp3", 59.9);
    lumen::store::AddBookmark("/music/Book.mp3", 3725);
    lumen::store::AddSong("Artist - One");
    lumen::store::AddSong("Band - Two");
    const int station = lumen::store::AddFavorite("Jazz FM", "http://jazz.example/live");
    lumen::store::AddFavorite("News Talk", "http://news.example/live");
    lumen::store::AddFavorite("Classic", "http://classic.example/live");
    // The radio dialog asks for the country list: a refused connection, never the internet.
    lumen::net::WebConfig config = lumen::net::GetWebConfig();
    config.hosts.radio_browser = "127.0.0.1:9";
    lumen::net::SetWebConfig(config);
    const std::time_t now = std::time(nullptr);
    lumen::store::ScheduledEvent event;
    event.name = "Morning news";
    event.source_path = "/music/Book.mp3";
    event.scheduled_time = now + 3600;
    event.repeat_type = 3;
    lumen::store::AddScheduledEvent(event);
    event.name = "Late show";
    event.action = 2;
    event.source_type = 1;
    event.source_path = "http://jazz.example/live";
    event.radio_station_id = station;
    event.scheduled_time = now + 7200;
    event.duration = 60;
    lumen::store::AddScheduledEvent(event);
    lumen::store::AddSubscription("Example Show", "https://feeds.example.com/show.xml", "");
    lumen::store::AddSubscription("Other Show", "https://feeds.example.com/other.xml", "");
    lumen::playlist::ReplacePlaylist({"/music/Book.mp3", "/music/Other.mp3", "/music/Third.mp3"});
    lumen::playlist::Playlist().current = 0;
}

// Makes every dialog that appears the active window (there is no window manager to do it) and
// says "open" once the first one is up.
class ActivateDialogs : public QObject {
public:
    explicit ActivateDialogs(std::string name) : name_(std::move(name)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (event->type() == QEvent::Show && dialog != nullptr && dialog->isWindow()) {
            QTimer::singleShot(0, dialog, [this, dialog] {
                dialog->activateWindow();
                if (said_open_) return;
                said_open_ = true;
                std::printf("open %s\n", name_.c_str());
                std::fflush(stdout);
            });
        }
        return false;
    }

private:
    std::string name_;
    bool said_open_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    const std::string option = argc >= 2 ? argv[1] : "";
    // With --cue the dialog opens when a line arrives on standard input: the checker sends it
    // once the host is on the accessibility bus, so no focus event goes out before anyone
    // listens (the bridge connects in the background after start).
    const bool on_cue = argc == 3 && std::string(argv[2]) == "--cue";
    if (argc > 3 || (argc == 3 && !on_cue)) {
        std::fprintf(stderr, "usage: lumen_dialog_host --list | NAME [--cue]\n");
        return 2;
    }
    if (option == "--list") {
        for (const DialogRow& row : kDialogs) std::printf("%s\t%s\n", row.name, row.list_keys);
        return 0;
    }
    if (option == "--list-faulty") {
        for (const FaultyRow& row : kFaultyDialogs)
            std::printf("%s\t%s\t%s\n", row.name, row.list_keys, row.failed_check);
        return 0;
    }
    const DialogRow* row = nullptr;
    for (const DialogRow& candidate : kDialogs)
        if (candidate.name == option) row = &candidate;
    const FaultyRow* faulty = nullptr;
    for (const FaultyRow& candidate : kFaultyDialogs)
        if (candidate.name == option) faulty = &candidate;
    if (row == nullptr && faulty == nullptr) {
        std::fprintf(stderr, "usage: lumen_dialog_host --list | NAME [--cue]\n");
        return 2;
    }
    std::string pattern =
        (std::filesystem::temp_directory_path() / "lumen-dialog-host-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return 2;
    const std::filesystem::path folder = pattern;

    QApplication app(argc, argv);
    app.setApplicationName("lumen_dialog_host");
    lumen::text::BuildTextTables();
    lumen::text::SetLanguage("en");
    MakeData(folder);
    ActivateDialogs activate(option);
    app.installEventFilter(&activate);
    QtUiPort ui(nullptr);
    // A dialog left open by a broken test still ends.
    QTimer::singleShot(120000, &app, [] { std::_Exit(3); });
    const auto open = [&] {
        if (row != nullptr)
            row->open(ui);
        else
            OpenFaulty(*faulty);
        std::printf("closed %s\n", option.c_str());
        std::fflush(stdout);
        app.quit();
    };
    QSocketNotifier cue(STDIN_FILENO, QSocketNotifier::Read);
    cue.setEnabled(on_cue);
    if (on_cue) {
        QObject::connect(&cue, &QSocketNotifier::activated, &app, [&] {
            cue.setEnabled(false);
            QTimer::singleShot(0, &app, open);
        });
    } else {
        QTimer::singleShot(0, &app, open);
    }
    const int result = app.exec();
    lumen::store::CloseDatabase();
    std::filesystem::remove_all(folder);
    return result;
}
